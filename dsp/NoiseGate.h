#pragma once

#include "EffectShape.h"
#include "blocks/BypassFader.h"
#include "blocks/ModulatedParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace bo::dsp
{

/** The band engine of the noise gate: splits each of two channels into 32 band-pass bands spaced
    evenly in log frequency from 20 Hz up, and turns each band down while its level stays below
    its learned noise floor times a threshold. The output is the sum of the weighted bands.

    Learning: after requestLearning(), the next block starts a run that listens to exactly
    learnLength samples (one second), keeps each band's peak as its floor and writes silence
    meanwhile. Every prepare() designs the bands anew and so returns the floors to 0.001. */
class BandDenoiser
{
public:
    static constexpr int numBands = 32;
    static constexpr float initialFloor = 0.001f;
    static constexpr float smallestFloor = 0.000001f;

    BandDenoiser();

    /** Stores the rate, sets the learn length to one second and designs the bands. */
    void prepare (double sampleRate);

    /** Designs the band filters (their memory is kept); every floor back to 0.001, every gain
        to 0. */
    void designBands();

    /** Audio thread, once per block: threshold (dB above the floor), expansion ratio and the
        attack and release times (ms). The time coefficients are recomputed only when a time
        changed. */
    void setSettings (float thresholdDb, float ratio, float attackMs, float releaseMs) noexcept;

    /** Processes both channels in place; a mono owner passes a silent second channel. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** Any thread: asks for a learning run, which starts at the next block (a run in progress
        starts again from zero). */
    void requestLearning() noexcept    { learnRequest.store (true, std::memory_order_release); }

    /** True from a request until its run has ended. */
    bool isLearning() const noexcept
    {
        return learnRequest.load (std::memory_order_acquire) || learning.load (std::memory_order_acquire);
    }

    int getLearnLength() const noexcept                { return learnLength; }
    float getFloor (int channel, int band) const noexcept { return channels[(size_t) channel].floors[(size_t) band]; }
    float getCentreFrequency (int band) const noexcept { return centres[(size_t) band]; }

private:
    using BandArray = std::array<float, numBands>;

    // Per-band arrays rather than one filter object per band, so the band loops run on vector
    // registers: the 32 band-passes are independent of each other at every sample.
    struct BandCoefficients
    {
        alignas (16) BandArray b0 {}, b1 {}, b2 {}, a1 {}, a2 {};   // normalised by a0
    };

    struct Channel
    {
        alignas (16) BandArray s1 {}, s2 {};   // filter memory (transposed direct form II)
        alignas (16) BandArray floors {}, gains {}, learnPeaks {};
    };

    /** What the expansion of a block needs: the limit factor, the exponent, and, when the
        exponent is a whole number, that number and the smallest base whose power stays a normal
        float (wholeExponent 0 when it is not). */
    struct Expansion
    {
        float limitFactor = 0.0f, exponent = 1.0f;
        int wholeExponent = 0;
        float smallestBase = 0.0f;
    };

    void recomputeCoefficients() noexcept;
    void learnBlock (float* left, float* right, int numSamples) noexcept;
    /** The expansion of a block, both channels, in the two vector versions of VectorVersions.h,
        each with the per-sample steps below inlined; a whole exponent takes its own loop. */
    void expandBaseline (float* left, float* right, int numSamples, const Expansion& e) noexcept;
    void expandAvx2 (float* left, float* right, int numSamples, const Expansion& e) noexcept;
    template <bool wholeExponent>
    [[gnu::always_inline]] inline void expand (float* left, float* right, int numSamples, const Expansion& e) noexcept;
    /** Runs a channel's sample through the band filters (outputs in y) and gives each band's
        target gain. */
    template <bool wholeExponent>
    [[gnu::always_inline]] inline void bandTargets (Channel& c, float x, const Expansion& e, BandArray& y, BandArray& target) noexcept;
    /** Moves a band gain one sample towards its target; answers the new gain. */
    [[gnu::always_inline]] inline float moveGain (float& gain, float target) const noexcept;

    /** Runs every band-pass of a channel on one input sample, leaving the band outputs in y. */
    [[gnu::always_inline]] inline void filterBands (Channel& c, float x, BandArray& y) const noexcept;

    BandCoefficients coefficients;
    std::array<Channel, 2> channels;
    std::array<float, numBands> centres {};

    float thresholdDb = 6.0f, ratio = 10.0f, attackMs = 1.0f, releaseMs = 100.0f;
    double sampleRate = 44100.0;
    float attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
    bool designed = false;

    std::atomic<bool> learnRequest { false }, learning { false };
    int learnCounter = 0, learnLength = 0;

    JUCE_DECLARE_NON_COPYABLE (BandDenoiser)
};

/** Noise gate: the first module of the pre section. Removes steady background noise (hum, hiss)
    from the instrument signal band by band against a noise floor learned from one second of the
    input ("learn noise"), so notes keep their attack and tail while the noise between them goes.
    While it learns, the gate mutes its output, also when it is switched off.

    Use: attach (tree), prepare, then processStereo / processMono on the audio thread;
    startNoiseLearning from the panel, isLearningNoise to follow the run. */
class NoiseGate : public juce::AudioProcessorValueTreeState::Listener
{
public:
    NoiseGate();
    ~NoiseGate() override;

    void attach (juce::AudioProcessorValueTreeState* tree);
    void prepare (double sampleRate, int maximumBlockSize);
    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    /** Message thread: learns the noise floor from the next second of input. */
    void startNoiseLearning() noexcept;
    bool isLearningNoise() const noexcept;

    BandDenoiser* getDenoiser() noexcept { return denoiser.get(); }

    std::atomic<bool> meteringEnabled { false };
    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };

    BypassFader fader;

private:
    void storeValue (const juce::String& id, float value);
    void process (float* left, float* right, int numSamples) noexcept;

    ParameterListenerSet listeners { *this };
    std::unique_ptr<BandDenoiser> denoiser;

    // The band engine takes these once per block, so modulation reaches it too.
    ModulatedParameter ratio { 10.0f }, attack { 1.0f }, release { 10.0f }, threshold { 6.0f };

    std::vector<float> monoScratch;
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseGate)
};

} // namespace bo::dsp
