#pragma once

#include <juce_dsp/juce_dsp.h>
#include <atomic>

namespace bo::dsp
{

/** The low-frequency oscillators shared by the flanger and the phaser.

    Waveforms are functions of theta in [-pi, pi) (the framework oscillator calls its function with
    phase - pi): 0 sine, 1 triangle, 2 square, 3 sawtooth (rises from -1 to 1 and jumps at
    theta = 0). Plain function pointers are installed, so installing a shape never allocates.

    The bank holds four pairs of oscillators: the left and right sweep pairs run the selected
    waveform (only entry 0 is heard), the left and right tap pairs always run the sawtooth and
    drive the two crossfaded taps of the barber-pole modes. Entry 1 of every pair starts a quarter
    period ahead of entry 0. All frequency targets are set on the audio thread. */
class LfoBank
{
public:
    using Waveform = float (*) (float);

    enum Pair { leftSweep = 0, rightSweep, leftTap, rightTap, numPairs };

    static float sine (float theta) noexcept;
    static float triangle (float theta) noexcept;
    static float square (float theta) noexcept;
    static float sawtooth (float theta) noexcept;

    /** The function of waveform 0..3, or nullptr for any other value. */
    static Waveform waveformFor (int index) noexcept;

    /** Barber-pole crossfade window for a tap position p in [0, 1]: fades in over the first 18 %,
        holds 1, fades out over the last 18 %. */
    static float crossfadeWindow (float p) noexcept;

    LfoBank();

    juce::dsp::Oscillator<float>& get (Pair pair, int entry) noexcept { return oscillators[(size_t) pair][(size_t) (entry & 1)]; }

    /** Installs waveform 0..3 into all four sweep oscillators; other values leave the shape. */
    void installSweepShape (int waveform) noexcept;
    void installTapSawtooth() noexcept;

    /** Frequency targets (50 ms linear glide) of every left-pair or right-pair oscillator. */
    void setLeftTarget (float hz) noexcept;
    void setRightTarget (float hz) noexcept;

    /** Prepares every oscillator, puts them at phase 0 at the given rates without a glide, then
        moves entry 1 of each pair a quarter period ahead (at most 48000 samples). */
    void prepare (double sampleRate, int maximumBlockSize, float leftRate, float rightRate);

private:
    static void advance (juce::dsp::Oscillator<float>& osc, int samples) noexcept;

    std::array<std::array<juce::dsp::Oscillator<float>, 2>, numPairs> oscillators;

    JUCE_DECLARE_NON_COPYABLE (LfoBank)
};

/** The choices and switches the flanger and the phaser share: written by their parameter
    listeners (any thread), read by the audio thread. */
struct SweepSettings
{
    std::atomic<int> waveform { 0 }, mode { 0 }, leftNoteValue { 7 }, rightNoteValue { 7 };
    std::atomic<bool> waveformChanged { false }, rateLinked { true }, tempoSync { false };
    std::atomic<double> tempo { 120.0 };

    /** Stores a value of "Waveform", "Mode", "TempoSync", "LeftNoteValue", "RightNoteValue" or
        "RateLinked" (other suffixes are ignored). With side effects a waveform change raises the
        changed flag, and the answer is true when the synced rates must be recomputed: sync switched
        on, or a note value changed while synced. */
    bool store (const char* suffix, float value, bool withSideEffects) noexcept;

    /** What a block of the flanger or the phaser reads once. */
    struct Block
    {
        bool barberPole;   // mode 1 (rising) or 2 (falling)
        float sign;        // -1 for the falling barber pole, else 1
        bool linked;       // the right channel follows the left sweep
    };

    /** Starts a block on the audio thread: installs a changed waveform into the sweep oscillators,
        gives the left pairs (and, for stereo, the right pairs) their rate targets and reads the
        mode and the rate link. */
    Block startBlock (LfoBank& lfos, float leftRate, float rightRate, bool stereo) noexcept;
};

} // namespace bo::dsp
