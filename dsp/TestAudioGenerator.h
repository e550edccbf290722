#pragma once

#include "blocks/LinearRamp.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <vector>

namespace bo::dsp
{

/** The generator's signal types, the value of "testGenType" truncated to an integer. */
enum class TestSignalType
{
    off = 0, white, pink, blue, brown, violet, grey, green, orange, black, velvet, vinyl,
    sine, triangle, saw, square, sweepLinear, sweepLog, impulse, step
};

/** The sweep directions, the value of "testGenSweepDir" truncated to an integer. */
enum class SweepDirection { up = 0, down, pingPong };

/** Adds a synthetic test signal to both input channels before the effect chain: coloured and
    sparse noises, vinyl surface noise, band-limited sine, triangle, saw and square, linear and
    logarithmic sine sweeps, an impulse and a step. Gain ramps over 20 ms, frequency over 10 ms;
    the sweeps fade out and back in over 5 ms around each restart.

    The band-limited waveforms are sums of every harmonic below half the sample rate, evaluated
    anew for each sample. Rather than one sine call per harmonic, the harmonics come from the
    angle-addition recurrence sin ((k + 2) x) = 2 cos (2x) sin (k x) - sin ((k - 2) x), run for
    eight samples side by side in double precision: the same sums to well within 1e-6, at a cost
    small enough for a 20 Hz saw at 192 kHz.

    Use: attach (tree), prepare (sampleRate), then render on the audio thread. The panel writes
    impulsePending, stepHigh and meterEnabled and reads outputPeak. */
class TestAudioGenerator
{
public:
    TestAudioGenerator();
    ~TestAudioGenerator() = default;

    void attach (juce::AudioProcessorValueTreeState* tree);
    void prepare (double sampleRate);
    void reset() noexcept;

    /** Adds the signal to both channels (left and right may be the same channel): gain in dB
        (-100 or below: the plain parameter value), frequency in Hz (0 or below: the plain value). */
    void render (float* left, float* right, int numSamples, float gainDb, float frequencyHz) noexcept;

    static juce::StringArray getTypeName();
    static juce::StringArray getSweepDirectionName();

    std::atomic<bool> impulsePending { false };
    std::atomic<bool> stepHigh { false };
    std::atomic<bool> meterEnabled { false };
    std::atomic<float> outputPeak { 0.0f };

    float getFrequency() const noexcept { return frequency.load (std::memory_order_relaxed); }

private:
    static constexpr int laneCount = 8;

    float nextWhite() noexcept { return 2.0f * random.nextFloat() - 1.0f; }
    float nextNoiseSample (int type) noexcept;
    float nextVinylSample() noexcept;
    void advancePhase (float f) noexcept;
    void advanceSweep() noexcept;
    float nextSweepSample (bool logarithmic) noexcept;

    /** Fills out[0..count) with the band-limited waveform of the given type, count <= laneCount,
        at the frequencies freqs[0..count), advancing the phase. */
    void renderHarmonicLanes (int type, const float* freqs, float* out, int count) noexcept;
    void prepareHarmonicWeights();

    double sampleRate = 44100.0;

    juce::AudioProcessorValueTreeState* tree = nullptr;
    std::atomic<float>* typeRaw = nullptr;
    std::atomic<float>* frequencyRaw = nullptr;
    std::atomic<float>* gainRaw = nullptr;
    std::atomic<float>* sweepTimeRaw = nullptr;
    std::atomic<float>* sweepDirRaw = nullptr;
    std::atomic<float>* vinylWearRaw = nullptr;

    int signalType = 0;
    juce::Random random;

    std::atomic<float> frequency { 440.0f };
    LinearRamp frequencyRamp;
    double phase = 0.0;

    std::atomic<float> sweepTime { 1.0f };
    int sweepDirection = 0;
    double sweepPosition = 0.0;
    bool pingPongRising = true;
    double sweepEnvelope = 1.0;
    bool sweepFadingOut = false;

    // Noise states.
    std::array<float, 7> pinkRows {};
    int pinkCounter = 0;
    float pinkSum = 0.0f;
    float previousWhite = 0.0f, previousDifference = 0.0f;
    float brown = 0.0f;
    float grey1 = 0.0f, grey2 = 0.0f, grey3 = 0.0f;
    float green1 = 0.0f, green2 = 0.0f;
    std::array<float, 512> orangeRing {};
    int orangeIndex = 0;
    int blackCounter = 0, blackThreshold = 0;
    int velvetCounter = 0, velvetThreshold = 0;

    struct ClickGenerator
    {
        int counter = 0, threshold = 0;
        float amplitude = 0.0f;
    };

    float vinylHiss = 0.0f, vinylRumble = 0.0f;
    std::array<ClickGenerator, 3> vinylClicks {};

    LinearRamp gainRamp;

    // Harmonic weights, indexed by harmonic number, for the saw (all k), the square and the
    // triangle (odd k); sized for the most harmonics the sample rate allows.
    std::vector<double> sawWeights, squareWeights, triangleWeights;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestAudioGenerator)
};

} // namespace bo::dsp
