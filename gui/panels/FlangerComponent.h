#pragma once

#include "SweepEffectPanel.h"
#include "dsp/Flanger.h"

namespace bo::gui
{

/** The panel of a flanger (bo::dsp::Flanger): LFO rates with tempo sync, the delay range the LFO
    sweeps, feedback, mix, mode and waveform. The Pre tab binds it with the prefix "flanger"
    ("pre flanger"), the Post tab with "flanger2" ("post flanger"). */
class FlangerComponent : public SweepEffectPanel
{
public:
    explicit FlangerComponent (boCustomLookAndFeel& lookAndFeel);

    void attach (bo::dsp::Flanger& flanger, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix);

    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlangerComponent)
};

} // namespace bo::gui
