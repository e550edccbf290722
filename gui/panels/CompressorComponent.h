#pragma once

#include "EffectPanel.h"
#include "dsp/Compressor.h"


namespace bo::gui
{

/** The panel of a compressor (bo::dsp::Compressor): threshold, ratio, attack, release and makeup
    knobs and the "auto makeup" toggle (the makeup knob stays usable while it is on). The Pre tab
    binds it with the prefix "comp" ("pre compressor"), the Post tab with "comp2" ("post
    compressor"); every id, the advanced ones included, is the panel's prefix + suffix. Its gear
    opens the advanced panel of its own compressor (knee, detection blends, parallel mix, automatic
    release and attack). */
class CompressorComponent : public EffectPanel
{
public:
    explicit CompressorComponent (const PanelContext& context);

    void attach (bo::dsp::Compressor& compressor, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix);

    /** With the tree and prefix of the context it was made with. */
    void attach (bo::dsp::Compressor& compressor) { attach (compressor, *getContext()->tree, getContext()->prefix); }

    void resized() override;

    boRandomizableButton autoMakeupToggle;
    boRandomizableSlider thresholdKnob, ratioKnob, attackKnob, releaseKnob, makeupKnob;

private:
    std::unique_ptr<EffectAdvancedPanel> createAdvancedPanel() override;

    bo::dsp::Compressor* effect = nullptr;

    /** The knobs, auto makeup, the enable toggle (reset to its stored default), then the six
        advanced parameters, reset straight on the tree (their panel may be closed). */
    ControlTable controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorComponent)
};

} // namespace bo::gui
