#pragma once

#include "EffectShape.h"
#include "blocks/BypassFader.h"
#include "blocks/ModulatedParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <atomic>
#include <vector>

namespace bo::dsp
{

/** Look-ahead output limiter: keeps the output peaks at or below the threshold (times the
    make-up gain). The signal is delayed by 1.5 ms; the gain is derived from a peak envelope of
    the undelayed signal, so it starts falling before a transient reaches the output, and a
    transient the attack has not fully caught is held at the threshold all the same. Stereo
    channels share one gain.

    The delay is always there, whether the limiter is on, off or fading, so the latency the host
    compensates (getLatencySamples) does not change when the limiter is switched.

    Use: attach (tree), prepare, then processStereo / processMono on the audio thread. */
class Limiter : public juce::AudioProcessorValueTreeState::Listener
{
public:
    Limiter();
    ~Limiter() override;

    void attach (juce::AudioProcessorValueTreeState* tree);
    void prepare (double sampleRate, int maximumBlockSize);
    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    /** The look-ahead delay in samples: int (1.5 ms x sample rate). */
    int getLatencySamples() const noexcept { return lookAhead.load (std::memory_order_relaxed); }
    static int lookAheadFor (double sampleRate) noexcept { return (int) (sampleRate * 1.5 / 1000.0); }

    /** The gain of the last processed sample (before the make-up gain). */
    float getGain() const noexcept { return gain; }

    std::atomic<bool> meteringEnabled { true };
    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };

    BypassFader fader;

private:
    void storeValue (const juce::String& id, float value);
    void process (float* left, float* right, int numSamples) noexcept;
    void delayBlock (float* left, float* right, int numSamples) noexcept;

    ParameterListenerSet listeners { *this };

    // The look-ahead delay: per channel a ring of exactly lookAhead samples and its position.
    // The delay is a whole number of samples, so a plain ring returns what an interpolating
    // delay line at that delay returns, without the per-sample interpolation.
    std::vector<float> delayRing[2];
    int ringPosition[2] {};
    std::atomic<int> lookAhead { lookAheadFor (44100.0) };   // read by latency queries on other threads

    // The undelayed input of the block, which the envelope follows.
    std::vector<float> aheadLeft, aheadRight;

    ModulatedParameter threshold { -10.0f }, attack { 0.5f }, release { 100.0f }, makeup { 0.0f };

    float envelope = 0.0f, gain = 1.0f;
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Limiter)
};

} // namespace bo::dsp
