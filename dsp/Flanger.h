#pragma once

#include "EffectShape.h"
#include "LinearDelayLine.h"
#include "LfoBank.h"
#include "blocks/BypassFader.h"
#include "blocks/ModulatedParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <atomic>

namespace bo::dsp
{

/** Stereo flanger: each channel is delayed by a short LFO-swept delay (MinDelay at LFO -1,
    MaxDelay at +1, in ms) with feedback and mixed with the dry signal. "Normal" mode sweeps one
    tap with the selected waveform; the two barber-pole modes crossfade two sawtooth-swept taps a
    quarter period apart, so the sweep seems to rise (or fall) without end. Left and right rates
    can be linked and can follow the host tempo in note values.

    Use: attach (tree, "flanger") or attach (tree, "flanger2"), prepare (sampleRate, blockSize),
    then processStereo / processMono on the audio thread. setTempo passes the host tempo. */
class Flanger : public juce::AudioProcessorValueTreeState::Listener
{
public:
    Flanger();
    ~Flanger() override;

    void attach (juce::AudioProcessorValueTreeState* tree, const juce::String& prefix);
    void prepare (double sampleRate, int maximumBlockSize);
    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    /** Host tempo in BPM, limited to 20..300; recomputes the synced rates while TempoSync is on. */
    void setTempo (double bpm) noexcept;
    double getTempo() const noexcept { return settings.tempo.load (std::memory_order_relaxed); }

    /** Delay in samples for an LFO value s in [-1, 1] (before the line's limits). */
    static float delayInSamples (float s, float minDelayMs, float maxDelayMs, float sampleRate) noexcept
    {
        return ((s + 1.0f) * 0.5f * (maxDelayMs - minDelayMs) + minDelayMs) * 0.001f * sampleRate;
    }

    /** Largest delay the lines hold, in samples (66 ms plus one sample). */
    int getMaximumDelaySamples() const noexcept { return maxDelaySamples; }

    // Meters for the panel: peaks of the last block while meteringEnabled is set.
    std::atomic<bool> meteringEnabled { false };
    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };

    BypassFader fader;

private:
    using Line = LinearDelayLine;
    enum Tap { leftTap0 = 0, leftTap1, rightTap0, rightTap1, numLines };

    void updateShape() noexcept;
    void updateSyncedRates() noexcept;
    void storeValue (const char* suffix, float value, bool withSideEffects);
    float readTap (Line& line, float delaySamples, float input, float feedbackAmount) noexcept;
    void process (float* left, float* right, int numSamples) noexcept;

    ParameterListenerSet listeners { *this };
    juce::String prefix;

    LfoBank lfos;
    std::array<Line, numLines> lines;

    ModulatedParameter minDelay { 1.0f }, maxDelay { 15.0f }, feedback { 0.5f }, mix { 0.5f },
                       leftRate { 0.5f }, rightRate { 0.5f };

    SweepSettings settings;

    double sampleRate = 44100.0;
    int maxDelaySamples = 0;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Flanger)
};

} // namespace bo::dsp
