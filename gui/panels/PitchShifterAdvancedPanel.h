#pragma once

#include "EffectAdvancedPanel.h"
#include "SignalsmithPanel.h"
#include "dsp/PitchShifter.h"

namespace bo::gui
{

/** The pitch shifter's advanced panel, whose content follows the algorithm it was built for: the
    resampler's crossfade for "Octaver" ("octaver/advanced"), the spectral engine's settings for
    "Signalsmith" ("signalsmith/advanced"). Its strip works on "pitchshifter-advanced" through the
    registry alone. The pitch shifter panel builds it anew when it opens and when the algorithm
    changes while it is open. */
class PitchShifterAdvancedPanel : public EffectAdvancedPanel
{
public:
    explicit PitchShifterAdvancedPanel (boCustomLookAndFeel& lookAndFeel);
    ~PitchShifterAdvancedPanel() override { detachListed(); }

    /** Binds the crossfade knob and the spectral settings to "ps" ids, shows the content of the
        algorithm (0 Octaver, 1 Signalsmith), sets the title and the size. */
    void configure (bo::dsp::PitchShifter& shifter, juce::AudioProcessorValueTreeState& tree, int algorithmIndex);

    /** The crossfade knob with {"global", "pitchshifter-advanced"}, then the spectral settings. */
    void setRandomization (RandomizableMap* newLockMap, RandomizationRegistry* newRegistry) override;

    /** At least [350] x [150]: the strip and the content of the algorithm. */
    void updateSize() override;
    void resized() override;

    int getAlgorithm() const noexcept { return algorithm; }

    boRandomizableSlider crossfadeKnob;
    pitchshift::SignalsmithPanel signalsmith;

private:
    bo::dsp::PitchShifter* effect = nullptr;
    int algorithm = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchShifterAdvancedPanel)
};

} // namespace bo::gui
