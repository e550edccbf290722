#pragma once

#include "AudioFileLoader.h"
#include "EffectShape.h"
#include "LoopPlayback.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <vector>

namespace bo::dsp
{

/** The simple looper of the output stage: one loop of up to the prepared length (the chain asks
    for 199 s), recorded from the signal passing through and played back over it, forward or
    reversed, at x0.25 to x4, inside a loop region, with 512-sample fades at starts and stops and a
    crossfade over the loop end. While recording the block passes unchanged; while playing the
    loop is added to it.

    Use: attach (tree), prepare (sample rate, seconds); the transport follows rising edges of the
    button parameters ("looperRecord", "looperPlay", "looperReverse", "looperHalfSpeed",
    "looperDoubleSpeed"), a full buffer and loadFile. The loop buffer is allocated at prepare
    time but its pages are only touched by recording or loading, so an idle looper costs
    (almost) no memory. */
class Looper : public juce::AudioProcessorValueTreeState::Listener
{
public:
    Looper();
    ~Looper() override;

    void attach (juce::AudioProcessorValueTreeState* tree);
    void prepare (double sampleRate, double maximumSeconds);
    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    /** The one place where the transport changes (besides loadFile). Any thread. */
    void setTransportState (LoopTransportState newState);

    /** Loads the loop from an audio file (stopped afterwards, region 0 to 1, speed x1); a longer
        file is cut to the capacity. False for a missing, non-regular or unreadable file: a file
        that could not be opened leaves the old loop. Message thread. */
    bool loadFile (const juce::File& file);

    /** Saves the loop as a 24-bit WAV at the processing rate, replacing a file of that name. False
        when nothing is recorded or the file could not be written completely. Message thread. */
    bool saveToFile (const juce::File& file);

    /** Recomputes the waveform columns (minimum and maximum of the first channel). */
    void updateWaveform (int columns);

    double getProgress() const noexcept;
    float getPlayheadPosition() const noexcept     { return (float) getProgress(); }
    double getPositionSeconds() const noexcept;

    LoopTransportState getTransportState() const noexcept { return transportState.load (std::memory_order_relaxed); }
    PlaybackSpeed getSpeed() const noexcept                { return speed.load (std::memory_order_relaxed); }
    int getLoopLength() const noexcept                     { return loopLength.load (std::memory_order_relaxed); }
    int getCapacity() const noexcept                       { return capacity; }
    double getSampleRate() const noexcept                  { return sampleRate; }

    /** The loop's samples; read without the lock by the panel's waveform (its storage never moves
        while audio runs: only prepare and a file load reallocate it). */
    const juce::AudioBuffer<float>& getLoopBuffer() const noexcept { return loopBuffer; }

    // Read and written by the looper panel without the lock.
    std::atomic<bool> waveformDirty { true };
    std::vector<float> waveformMin, waveformMax;
    int waveformPointCount = 0;
    std::atomic<float> regionStart { 0.0f }, regionEnd { 1.0f };

    std::atomic<float> gainDb { 0.0f }, gainLinear { 1.0f };

    /** Meter flag (written by the bottom section) and the last block's peaks. */
    std::atomic<bool> meterEnabled { false };
    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };

    /** Fills the loop from files; its counts also give the playable length. */
    bo::AudioFileLoader fileLoader;

private:
    void process (float* left, float* right, int numSamples) noexcept;
    void applyRequests();
    void stopFileLoadForRecording();
    void setLoopCounts (int samples) noexcept;
    bool pressed (std::atomic<float>& lastValue, float newValue) noexcept;

    ParameterListenerSet listeners { *this };

    std::atomic<float> lastRecordValue { 0.0f }, lastPlayValue { 0.0f }, lastReverseValue { 0.0f },
                       lastHalfSpeedValue { 0.0f }, lastDoubleSpeedValue { 0.0f };
    std::atomic<bool> recordRequested { false }, playRequested { false }, reverseRequested { false };

    juce::AudioBuffer<float> loopBuffer;
    double sampleRate = 48000.0;
    std::atomic<LoopTransportState> transportState { LoopTransportState::stopped };
    std::atomic<int> recordedSamples { 0 };
    std::atomic<int> loopLength { 0 };
    int capacity = 0;
    LoopVoice voice;
    std::atomic<double> publishedPosition { 0.0 };
    std::atomic<PlaybackSpeed> speed { PlaybackSpeed::normal };

    /** Set while loadFile resizes and fills the buffer: the audio thread keeps away from it and a
        recording cannot start meanwhile. */
    std::atomic<bool> loadInProgress { false };

    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Looper)
};

} // namespace bo::dsp
