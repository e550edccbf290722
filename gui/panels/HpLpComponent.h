#pragma once

#include "EffectPanel.h"
#include "dsp/HpLpFilter.h"
#include "gui/controls/HpLpControl.h"

namespace bo::gui
{

/** The panel of one high-pass / low-pass filter of the tone section (bo::dsp::HpLpFilter): the
    "HP/LP" two-thumb cutoff knob and the Q knob. The Tone tab binds two of them, with the prefixes
    "flt1" and "flt2". Its knobs also carry the groups "effects" and "tone", its enable toggle
    {"global", "tone"}; its strip works on the prefix alone. */
class HpLpComponent : public EffectPanel
{
public:
    explicit HpLpComponent (const PanelContext& context);

    void attach (bo::dsp::HpLpFilter& filter, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix);

    /** With the tree and prefix of the context it was made with. */
    void attach (bo::dsp::HpLpFilter& filter) { attach (filter, *getContext()->tree, getContext()->prefix); }

    /** {"global", prefix, "tone"}; {"global", "filter", "tone"} before attach. */
    juce::StringArray getRandomizationTags() const override { return { "global", getWorkingTag(), "tone" }; }

    void resized() override;

    bo::HpLpControl control;

private:
    /** The knobs' tags: {"global", "effects", working tag, "tone"}. */
    juce::StringArray controlTags() const override { return { "global", "effects", getWorkingTag(), "tone" }; }

    bo::dsp::HpLpFilter* effect = nullptr;

    /** The filter (the prefix's own) and the enable toggle, which carries {"global", "tone"}. */
    ControlTable controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HpLpComponent)
};

} // namespace bo::gui
