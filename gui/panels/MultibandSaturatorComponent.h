#pragma once

#include "EffectPanel.h"
#include "dsp/MultibandSaturator.h"
#include "gui/views/WaveshaperCurveEditor.h"

#include <array>

namespace bo::gui
{

/** The panel of the three-band saturator of the tone section (bo::dsp::MultibandSaturator),
    titled "amp". One row: the two-thumb crossover knob, the low, mid and high band blocks
    (asymmetry, saturation, wet, dry), the "type" block with the soft-clip and waveshaper mixes, and
    the waveshaper curve editor.

    Changes that jump many values or rebuild the curve run inside the saturator's own click-free
    transition: the strip's randomise and reset (dropped while a transition runs) and the curve
    editor's preset choices (applied at once while one runs). While the saturator is off its
    transition cannot advance, and both run at once. The strip's reset also puts the curve back to
    "Soft Clip"; its randomise also picks a random curve preset unless the preset box is locked. */
class MultibandSaturatorComponent : public EffectPanel
{
public:
    /** The frame and knobs of one band; the panel is the knobs' parent, the group only a frame. */
    struct BandControls
    {
        juce::GroupComponent group;
        boRandomizableSlider asymmetrySlider, saturationSlider, wetSlider, drySlider;
    };

    explicit MultibandSaturatorComponent (const PanelContext& context);

    void attach (bo::dsp::MultibandSaturator& saturator, juce::AudioProcessorValueTreeState& tree);

    /** With the tree of the context it was made with. */
    void attach (bo::dsp::MultibandSaturator& saturator) { attach (saturator, *getContext()->tree); }

    juce::StringArray getRandomizationTags() const override { return { "global", "saturator", "tone" }; }

    /** The table's set-up, then the curve editor's lock map and its preset box's registration. */
    void setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry) override;
    void resized() override;

    TwoValueRotarySlider crossoverSlider;
    BandControls lowBand, midBand, highBand;
    juce::GroupComponent mixGroup;
    boRandomizableSlider satMixSlider, wsMixSlider;
    std::unique_ptr<WaveshaperCurveEditor> curveEditor;

private:
    /** The knobs' tags: {"global", "effects", "saturator", "tone"}. */
    juce::StringArray controlTags() const override { return { "global", "effects", "saturator", "tone" }; }

    void randomiseCurvePreset();
    void resetCurve();

    bo::dsp::MultibandSaturator* effect = nullptr;

    /** The enable toggle ({"global", "tone"}, reset to its stored default), the crossover, the
        twelve band knobs (low, mid, high; asymmetry, saturation, wet, dry each), then the two
        mixes, which reset leaves alone (as it leaves the curve). */
    ControlTable controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultibandSaturatorComponent)
};

} // namespace bo::gui
