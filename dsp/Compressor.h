#pragma once

#include "EffectShape.h"
#include "blocks/BypassFader.h"
#include "blocks/ModulatedParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <array>
#include <atomic>

namespace bo::dsp
{

/** Compressor with a soft knee: evens out the level of the instrument above a threshold by the
    ratio. The detector blends feed-forward and feedback sensing and peak and RMS levels; optional
    program-dependent release (longer after sustained loud playing), automatic attack shortening
    on transients, automatic makeup gain and a parallel dry/compressed mix. Stereo channels share
    one gain, taken from the louder channel.

    Use: attach (tree, "comp") or attach (tree, "comp2"), prepare, then processStereo /
    processMono on the audio thread. */
class Compressor : public juce::AudioProcessorValueTreeState::Listener
{
public:
    Compressor();
    ~Compressor() override;

    void attach (juce::AudioProcessorValueTreeState* tree, const juce::String& prefix);
    void prepare (double sampleRate, int maximumBlockSize);
    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    /** Gain reduction in dB (never negative) for a detector level in dB, threshold T dB, ratio R
        and knee width W dB: none below the knee, the full (x - T)(1 - 1/R) above it, and a
        quadratic blend between the two across the knee. */
    static float gainReductionDb (float levelDb, float thresholdDb, float ratio, float kneeDb) noexcept;

    float getMakeupGain() const noexcept { return makeupGain.load (std::memory_order_relaxed); }

    /** The panel's meter flag (kept for the common effect shape; the levels below are always
        written) and the detector level and output level of the last processed sample. */
    std::atomic<bool> meteringEnabled { false };
    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };

    BypassFader fader;

private:
    static constexpr int ringCapacity = 512;

    /** Detector parameters of one sample (stereo holds them for a block). */
    struct DetectorSettings
    {
        float feedback, peakRms, releaseMs, attackMs, threshold, mix;
    };

    void storeValue (const char* suffix, float value);
    void updateMakeup() noexcept;
    void setEnvelopeTimes (float attackMs, float releaseMs) noexcept;
    float computeGain (float detector, const DetectorSettings& s, bool useProgramRelease, bool useAutoAttack) noexcept;
    /** A linear envelope level below which the gain computer certainly reduces nothing. */
    float levelBelowKnee (float thresholdDb, float kneeDb) noexcept;
    void retargetGainComputer() noexcept;
    static float thresholdLevel (float thresholdDb) noexcept;

    ParameterListenerSet listeners { *this };
    juce::String prefix;

    juce::dsp::BallisticsFilter<float> envelope;
    float envelopeAttackMs = -1.0f, envelopeReleaseMs = -1.0f;

    ModulatedParameter threshold { -20.0f }, ratio { 4.0f }, attack { 10.0f }, release { 100.0f }, knee { 6.0f },
                       makeup { 0.0f }, feedforwardBackward { 0.0f }, peakRms { 0.5f }, parallelMix { 1.0f };

    std::atomic<float> makeupSettingDb { 0.0f }, makeupGain { 1.0f };
    std::atomic<bool> autoMakeup { true }, programRelease { false }, autoAttack { false };

    float lastGain = 1.0f, previousLevel = 0.0f, programState = 0.0f;
    float kneeEdgeThresholdDb = std::numeric_limits<float>::quiet_NaN(), kneeEdgeKneeDb = 0.0f, kneeEdgeLevel = 0.0f;
    std::array<float, ringCapacity> ring {};
    int ringIndex = 0, rmsWindow = 64;
    float ringSum = 0.0f;

    double sampleRate = 44100.0;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Compressor)
};

} // namespace bo::dsp
