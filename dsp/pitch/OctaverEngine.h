#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <vector>

namespace bo::dsp::pitch
{

/** 32 narrow band-pass filters on the ERB scale whose complex (analytic) outputs are raised to a
    power: mode 1 squares each band (z^2 / |z|, one octave up at the band's own level), mode 2
    cubes it (z^3 / |z|^2, three times the frequency). Each band is a bilinear band-pass followed
    by two filters that give the real and imaginary parts of (1 - conj (p) z^-1)^2 over the band's
    pole pair, an approximately analytic version of the band. */
class ErbBandBank
{
public:
    static constexpr int numBands = 32;

    /** multiplier: 2 or 3 (the mode is multiplier - 1); firstErb: ERB number of band 0;
        density: bands per 4 ERB. Bands whose analysis centre lies too close to or above the
        Nyquist frequency are left out. */
    void design (double sampleRate, int multiplier, double firstErb, double density) noexcept;
    void reset() noexcept;
    float processSample (float x) noexcept;

    int getNumUsableBands() const noexcept { return usedBands; }

private:
    int mode = 1, usedBands = 0;
    std::array<float, numBands> b0 {}, a1 {}, a2 {};
    std::array<float, numBands> re0 {}, re1 {}, re2 {}, im1 {}, im2 {};
    std::array<float, numBands> bpS1 {}, bpS2 {}, reS1 {}, reS2 {}, imS1 {}, imS2 {};
};

/** Tape-style octave-down shifter: two read heads move at `speed` (0.5 or 0.25) through a
    window of recent input while the writer moves at 1; each head is faded by a raised cosine of
    its distance to the writer, so it is silent when the writer passes it, and the two heads sit
    half a window apart so their gains sum to about one. */
class OctaveDownShifter
{
public:
    void prepare (int windowLength);
    void setSpeed (float newSpeed) noexcept { for (auto& h : heads) h.speed = newSpeed; }
    void reset() noexcept;
    float processSample (float x) noexcept;

private:
    struct Head
    {
        std::vector<float> buffer; // 2N: every sample is written twice so reads never wrap
        int write = 0, length = 1;
        float lengthF = 1.0f, position = 0.0f, speed = 0.5f, phase = 0.0f;
        float process (float x) noexcept;
    };

    std::array<Head, 2> heads;
};

/** The octave voices of the "Octaver" algorithm, built from the (already shifted) signal: two
    and one octave down (quarter- and half-speed shifters, +3 dB), the signal itself, one octave up
    (squared ERB bands) and an octave and a fifth up (cubed ERB bands). The five voices are mixed
    with levels that ramp over 5 ms, and a 20 Hz high-pass removes sub-audio content. Voices whose
    level is 0 and not ramping cost nothing.

    Levels may be set from any thread (atomics); process runs on the audio thread. */
class OctaverEngine
{
public:
    OctaverEngine();

    void prepare (double sampleRate, int maximumBlockSize);
    void setLevel (int voice, float level) noexcept { levels[(size_t) voice].store (level, std::memory_order_relaxed); }
    float getLevel (int voice) const noexcept       { return levels[(size_t) voice].load (std::memory_order_relaxed); }
    void process (float* left, float* right, int numSamples) noexcept;

private:
    std::array<std::atomic<float>, 5> levels;
    std::array<juce::LinearSmoothedValue<float>, 5> ramps;

    std::array<ErbBandBank, 2> upOctave, upTwelfth;
    std::array<OctaveDownShifter, 2> downOctave, downTwoOctaves;
    std::array<juce::IIRFilter, 2> highPass;

    juce::AudioBuffer<float> input, voices[4];
    double sampleRate = 44100.0;
    int maximumBlockSize = 512;

    JUCE_DECLARE_NON_COPYABLE (OctaverEngine)
};

} // namespace bo::dsp::pitch
