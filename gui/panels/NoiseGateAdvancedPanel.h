#pragma once

#include "EffectAdvancedPanel.h"
#include "dsp/NoiseGate.h"

namespace bo::gui
{

/** The noise gate's working parameters: threshold above the learned floor, expansion ratio,
    attack and release ("denoise/advanced", group "denoise-advanced"). */
class NoiseGateAdvancedPanel : public EffectAdvancedPanel
{
public:
    explicit NoiseGateAdvancedPanel (boCustomLookAndFeel& lookAndFeel);
    ~NoiseGateAdvancedPanel() override { detachListed(); }

    void attach (bo::dsp::NoiseGate& gate, juce::AudioProcessorValueTreeState& tree);

    /** 5 [5] + 4 [60] by B + 2 [5] + [10] + [60]: 265 x 102 at scale 1. */
    void updateSize() override;
    void resized() override { layoutStripAndKnobRow(); }

    boRandomizableSlider thresholdKnob, ratioKnob, attackKnob, releaseKnob;

private:
    bo::dsp::NoiseGate* effect = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseGateAdvancedPanel)
};

} // namespace bo::gui
