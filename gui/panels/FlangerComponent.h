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
    explicit FlangerComponent (const PanelContext& context);

    void attach (bo::dsp::Flanger& flanger, juce::AudioProcessorValueTreeState& tree, const juce::String& idPrefix);

    /** With the tree and prefix of the context it was made with. */
    void attach (bo::dsp::Flanger& flanger) { attach (flanger, *getContext()->tree, getContext()->prefix); }

    void resized() override;

private:
    ControlTable controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlangerComponent)
};

} // namespace bo::gui
