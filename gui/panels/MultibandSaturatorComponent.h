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

    explicit MultibandSaturatorComponent (boCustomLookAndFeel& lookAndFeel);

    void attach (bo::dsp::MultibandSaturator& saturator, juce::AudioProcessorValueTreeState& tree);

    juce::StringArray getRandomizationTags() const override { return { "global", "saturator", "tone" }; }

    /** The enable toggle to its stored default, the crossover and the twelve band knobs to their
        parameters' defaults; the two mixes and the curve stay. */
    void resetToDefaults() override;
    void setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry) override;
    void configureControls() override;
    void resized() override;

    TwoValueRotarySlider crossoverSlider;
    BandControls lowBand, midBand, highBand;
    juce::GroupComponent mixGroup;
    boRandomizableSlider satMixSlider, wsMixSlider;
    std::unique_ptr<WaveshaperCurveEditor> curveEditor;

private:
    struct Knob { boRandomizableSlider* knob; const char* id; };
    /** The twelve band knobs (low, mid, high; asymmetry, saturation, wet, dry each), then the two mixes. */
    std::array<Knob, 14> knobs() noexcept;

    void randomiseCurvePreset();
    void resetCurve();

    bo::dsp::MultibandSaturator* effect = nullptr;
    std::unique_ptr<TwoValueRotarySliderAttachment> crossoverAttachment;
    std::array<std::unique_ptr<SliderAttachment>, 14> knobAttachments;
    std::unique_ptr<ButtonAttachment> enableAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultibandSaturatorComponent)
};

} // namespace bo::gui
