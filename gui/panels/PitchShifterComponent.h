#pragma once

#include "EffectPanel.h"
#include "dsp/PitchShifter.h"


namespace bo::gui
{

/** The panel of the pitch shifter (bo::dsp::PitchShifter) with its two algorithms, "Octaver" and
    "Signalsmith" (the five-voice spectral shifter): the pitch in semitones, five octave-voice
    levels and the dry level in one row, the algorithm and "Delay Dry" below. Every control shows
    for both algorithms; Dry and Delay Dry are the spectral engine's. One instance, ids "ps" +
    suffix. Its gear opens the advanced panel of the chosen algorithm, rebuilt when the algorithm
    changes while it is open. */
class PitchShifterComponent : public EffectPanel
{
public:
    explicit PitchShifterComponent (const PanelContext& context);

    void attach (bo::dsp::PitchShifter& shifter, juce::AudioProcessorValueTreeState& tree);

    /** With the tree of the context it was made with. */
    void attach (bo::dsp::PitchShifter& shifter) { attach (shifter, *getContext()->tree); }

    void resized() override;

    boRandomizableSlider pitchKnob;
    boRandomizableComboBox algorithmBox;
    boRandomizableButton delayDryToggle;
    boRandomizableSlider octMinus2Knob, octMinus1Knob, octBaseKnob, octPlus1Knob, octPlus2Knob, dryKnob;

private:
    std::unique_ptr<EffectAdvancedPanel> createAdvancedPanel() override;

    bo::dsp::PitchShifter* effect = nullptr;

    /** The panel's controls ("ps" ids), then the eight advanced parameters, reset straight on the
        tree (their panel may be closed). */
    ControlTable controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchShifterComponent)
};

} // namespace bo::gui
