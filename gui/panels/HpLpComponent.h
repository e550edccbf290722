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
    explicit HpLpComponent (boCustomLookAndFeel& lookAndFeel);

    void attach (bo::dsp::HpLpFilter& filter, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix);

    /** {"global", prefix, "tone"}; {"global", "filter", "tone"} before attach. */
    juce::StringArray getRandomizationTags() const override { return { "global", getWorkingTag(), "tone" }; }

    void resetToDefaults() override;
    void setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry) override;
    void configureControls() override;
    void resized() override;

    bo::HpLpControl control;

private:
    bo::dsp::HpLpFilter* effect = nullptr;
    std::unique_ptr<ButtonAttachment> enableAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HpLpComponent)
};

} // namespace bo::gui
