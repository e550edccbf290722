#pragma once

#include "EffectPanel.h"
#include "dsp/TestAudioGenerator.h"

namespace bo::gui
{

/** The panel of the test signal generator (bo::dsp::TestAudioGenerator), whose signal the
    processor adds to the input: enable, signal type and level, and only the controls the chosen
    type uses (frequency for the four tones, time and direction for the sweeps, wear for vinyl
    noise, "Trigger" for the impulse, "Step" for the DC step). One meter shows the generator's
    output; it holds its last level while the generator is silent. The enable toggle carries only
    "global", so the panel's own strip never switches the generator on. */
class TestAudioGeneratorComponent : public EffectPanel,
                                    private juce::ComboBox::Listener
{
public:
    explicit TestAudioGeneratorComponent (const PanelContext& context);
    ~TestAudioGeneratorComponent() override;

    void attach (bo::dsp::TestAudioGenerator& generator, juce::AudioProcessorValueTreeState& tree);

    /** With the tree of the context it was made with. */
    void attach (bo::dsp::TestAudioGenerator& generator) { attach (generator, *getContext()->tree); }

    /** The table's reset; before attach the controls' own defaults (off, "Off", 0 dB, 440 Hz,
        1 s, "Up", 50 %). */
    void resetToDefaults() override;
    /** Also gives the manager to the strip, whose reset and randomise reach the modulation. */
    void setModulationManager (boModulationManager* manager) override;
    void resized() override;

    /** The output meter alone: no disabled state, no -60 dB floor (see the class comment). */
    void timerCallback() override;

    int getCurrentType() const noexcept { return currentType; }

    boRandomizableComboBox typeBox, sweepDirectionBox;
    boRandomizableSlider gainSlider, frequencySlider, sweepTimeSlider, wearSlider;
    juce::TextButton triggerButton { "Trigger" }, stepButton { "Step" };

private:
    void comboBoxChanged (juce::ComboBox* box) override;
    void updateVisibility();

    bo::dsp::TestAudioGenerator* effect = nullptr;
    int currentType = 0;

    /** The enable toggle carries only "global"; the type and the direction reset to their first
        items ("Off", "Up") whatever the parameters' defaults say. */
    ControlTable controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestAudioGeneratorComponent)
};

} // namespace bo::gui
