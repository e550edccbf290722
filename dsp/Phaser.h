#pragma once

#include "EffectShape.h"
#include "LfoBank.h"
#include "blocks/BypassFader.h"
#include "blocks/ModulatedParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <atomic>

namespace bo::dsp
{

/** Stereo phaser: each channel runs through 2 to 12 first-order all-pass stages whose common break
    frequency is swept by an LFO between MinFrequency (LFO -1) and MaxFrequency (LFO +1), with the
    chain output fed back (subtracted) into its input, mixed with the dry signal. Each pair of
    stages adds one notch where the summed phase shift reaches 180 degrees. Like the flanger it has
    "Normal" and two barber-pole modes, linkable left and right rates and tempo sync.

    Use: attach (tree, "phaser") or attach (tree, "phaser2"), prepare, then processStereo /
    processMono on the audio thread; setTempo passes the host tempo. */
class Phaser : public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int maxStages = 12;

    Phaser();
    ~Phaser() override;

    void attach (juce::AudioProcessorValueTreeState* tree, const juce::String& prefix);
    void prepare (double sampleRate, int maximumBlockSize);
    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    /** Host tempo in BPM (not limited); recomputes the synced rates while TempoSync is on. */
    void setTempo (double bpm) noexcept;
    double getTempo() const noexcept { return settings.tempo.load (std::memory_order_relaxed); }

    /** Break frequency for an LFO value s, held within [20 Hz, 0.49 x sampleRate]. */
    static float breakFrequency (float s, float minHz, float maxHz, double sampleRate) noexcept;

    std::atomic<bool> meteringEnabled { false };
    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };

    BypassFader fader;

    /** The gain factor G = g / (1 + g), g = tan (pi f / fs), that a first-order all-pass stage
        with break frequency f uses: the framework's first-order filter design, in its precision. */
    static float stageGain (float hz, double sampleRate) noexcept;

private:
    /** One first-order all-pass stage in the framework's topology-preserving form. The stages of
        a chain share one break frequency, so the chain computes their gain once per sample and
        hands it to each stage, where the framework's filter would compute one tangent per stage. */
    struct Stage
    {
        float state = 0.0f;

        float process (float x, float gain) noexcept
        {
            const auto v = gain * (x - state);
            const auto y = v + state;
            state = y + v;
            return 2.0f * y - x;
        }
    };

    enum Chain { leftChain0 = 0, leftChain1, rightChain0, rightChain1, numChains };

    void updateShape() noexcept;
    void updateSyncedRates() noexcept;
    void storeValue (const char* suffix, float value, bool withSideEffects);
    float runChain (int chain, float input, float feedbackAmount, float gain, int stages) noexcept;
    /** Runs two chains on their inputs a and b, leaving their outputs there. */
    void runChainPair (int chainA, int chainB, float& a, float& b, float feedbackAmount, float gainA, float gainB, int stages) noexcept;
    void process (float* left, float* right, int numSamples) noexcept;

    ParameterListenerSet listeners { *this };
    juce::String prefix;

    LfoBank lfos;
    std::array<std::array<Stage, maxStages>, numChains> chains;
    std::array<float, numChains> feedbackState {};

    ModulatedParameter minFrequency { 200.0f }, maxFrequency { 2000.0f }, feedback { 0.5f }, mix { 0.5f },
                       leftRate { 1.0f }, rightRate { 1.0f };

    std::atomic<int> stages { 6 };
    SweepSettings settings;

    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Phaser)
};

} // namespace bo::dsp
