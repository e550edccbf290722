#pragma once

#include "EffectPanel.h"
#include "dsp/Wah.h"

namespace bo::gui
{

/** The panel of a wah (bo::dsp::Wah): pedal position, the sweep's frequency range, Q and mix in
    one row. The Pre tab binds it with the prefix "wah" ("pre wah"), the Post tab with "wah2"
    ("post wah"). */
class WahComponent : public EffectPanel
{
public:
    explicit WahComponent (const PanelContext& context);

    void attach (bo::dsp::Wah& wah, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix);

    /** With the tree and prefix of the context it was made with. */
    void attach (bo::dsp::Wah& wah) { attach (wah, *getContext()->tree, getContext()->prefix); }

    void resized() override;

    boRandomizableSlider positionKnob, qKnob, mixKnob;
    TwoValueRotarySlider frequencyRange;

private:
    bo::dsp::Wah* effect = nullptr;
    ControlTable controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WahComponent)
};

} // namespace bo::gui
