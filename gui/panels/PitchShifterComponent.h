#pragma once

#include "EffectPanel.h"
#include "dsp/PitchShifter.h"

#include <array>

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
    explicit PitchShifterComponent (boCustomLookAndFeel& lookAndFeel);

    void attach (bo::dsp::PitchShifter& shifter, juce::AudioProcessorValueTreeState& tree);

    /** The panel's controls, then the eight advanced parameters straight on the tree (their panel
        may be closed). */
    void resetToDefaults() override;
    void setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry) override;
    void configureControls() override;
    void resized() override;

    boRandomizableSlider pitchKnob;
    boRandomizableComboBox algorithmBox;
    boRandomizableButton delayDryToggle;
    boRandomizableSlider octMinus2Knob, octMinus1Knob, octBaseKnob, octPlus1Knob, octPlus2Knob, dryKnob;

private:
    std::unique_ptr<EffectAdvancedPanel> createAdvancedPanel() override;

    struct Knob { boRandomizableSlider* knob; const char* suffix; };
    /** The seven knobs left to right. */
    std::array<Knob, 7> knobs() noexcept;

    bo::dsp::PitchShifter* effect = nullptr;
    std::unique_ptr<ComboBoxAttachment> algorithmAttachment;
    std::unique_ptr<SliderAttachment> pitchAttachment;
    std::unique_ptr<ButtonAttachment> enableAttachment, delayDryAttachment;
    std::array<std::unique_ptr<SliderAttachment>, 6> mixAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchShifterComponent)
};

} // namespace bo::gui
