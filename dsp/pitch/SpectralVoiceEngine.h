#pragma once

#include "FiveVoiceStretcher.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>
#include <array>
#include <atomic>
#include <memory>

namespace bo::dsp::pitch
{

/** The pitch shifter's spectral algorithm: a FiveVoiceStretcher renders five voices (two and
    one octave down, unshifted, one and two octaves up, all around the shift); each voice fades
    in or out over 5.8 ms as its level crosses 1e-4 and is mixed at its level, with a dry signal
    that can be delayed by the engine's latency so it lines up with the voices.

    Configuration changes (block, interval, split computation) need a new stretcher with new
    transforms. It is built off the audio thread (at once on the message thread, otherwise on a
    shared background thread, since a host may automate these parameters from its audio thread)
    and handed over whole under a spin lock; process only tries that lock, and a block that finds
    it taken passes the input unchanged. All other settings are atomics that process applies to
    the stretcher at the start of each block. */
class SpectralVoiceEngine : private juce::TimeSliceClient
{
public:
    SpectralVoiceEngine();
    ~SpectralVoiceEngine() override;

    void prepare (double sampleRate, int maximumBlockSize);
    void process (float* left, float* right, int numSamples) noexcept;

    void setSemitones (float s) noexcept             { semitones.store (s, std::memory_order_relaxed); }
    void setBlockSamples (int samples);
    void setIntervalSamples (int samples);
    void setSplitComputation (bool on);
    void setTonalityLimit (float hz) noexcept        { tonalityLimit.store (hz, std::memory_order_relaxed); }
    void setFormantFactor (float f) noexcept         { formantFactor.store (f, std::memory_order_relaxed); }
    void setFormantCompensate (bool on) noexcept     { formantCompensate.store (on, std::memory_order_relaxed); }
    void setFormantBase (float hz) noexcept          { formantBase.store (hz, std::memory_order_relaxed); }
    void setLevel (int voice, float level) noexcept  { levels[(size_t) voice].store (level, std::memory_order_relaxed); }
    void setDryLevel (float level) noexcept          { dryLevel.store (level, std::memory_order_relaxed); }
    void setDelayDry (bool on) noexcept              { delayDry.store (on, std::memory_order_relaxed); }

    /** Latency of the requested configuration: its block, plus one interval with split computation. */
    int getLatencySamples() const noexcept           { return latency.load (std::memory_order_relaxed); }

    /** Block and interval that the settings give at a sample rate (0 = derived from the other / default). */
    static std::pair<int, int> blockAndInterval (int blockSamples, int intervalSamples, double sampleRate) noexcept;

    /** True once the stretcher of the latest requested configuration is in use. */
    bool isConfigurationCurrent() const noexcept;

private:
    struct Configuration
    {
        FiveVoiceStretcher stretcher;
        juce::AudioBuffer<float> dryRing;
        int latency = 0, block = 0, interval = 0;
        bool split = false;
        int ringIndex = 0;
        juce::uint32 generation = 0;
    };

    std::unique_ptr<Configuration> build (juce::uint32 generation) const;
    void install (std::unique_ptr<Configuration> fresh);
    void requestConfiguration();
    void updateLatency() noexcept;
    void applySettings (FiveVoiceStretcher& s) const noexcept;
    int useTimeSlice() override;

    struct Worker;
    juce::SharedResourcePointer<Worker> worker;

    juce::SpinLock lock;
    std::unique_ptr<Configuration> current; // guarded by lock

    std::atomic<juce::uint32> requestedGeneration { 1 }, installedGeneration { 0 };
    std::atomic<juce::uint32> workerGeneration { 0 };   // latest request left to the worker (0: none)
    std::atomic<int> blockSamples { 0 }, intervalSamples { 0 };
    std::atomic<bool> splitComputation { false };
    std::atomic<int> latency { 0 };

    std::atomic<float> semitones { 0.0f }, tonalityLimit { 0.0f }, formantFactor { 1.0f }, formantBase { 0.0f };
    std::atomic<bool> formantCompensate { false };
    std::array<std::atomic<float>, 5> levels;
    std::atomic<float> dryLevel { 0.0f };
    std::atomic<bool> delayDry { false };

    std::array<float, 5> fades {}, targets {};
    float fadeStep = 1.0f / 256.0f;
    juce::AudioBuffer<float> voiceBuffers; // 10 channels: voice v channel ch at 2v + ch

    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> maximumBlockSize { 512 };
    std::atomic<bool> prepared { false };

    JUCE_DECLARE_NON_COPYABLE (SpectralVoiceEngine)
};

} // namespace bo::dsp::pitch
