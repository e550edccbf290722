#pragma once

#include "AudioFileLoader.h"
#include "EffectShape.h"
#include "LoopPlayback.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <vector>

namespace bo
{

/** Plays test material into the processor's input: an audio file, or a recording of the input
    made by the player itself, looped inside a region at x0.25 to x4, forward or reversed, at an
    adjustable gain. process adds to the buffer it is given, before the effect chain runs. Beside
    the current file it keeps the audio files of the same folder for previous, next and random.

    Threads: process runs on the audio thread and takes no lock. Everything that reads files,
    resizes buffers or walks folders runs on the message thread: button presses that arrive on
    another thread (host automation) and files named by a restored state are only recorded there
    and carried out by the player's timer. The record buffer is allocated when the chain is
    prepared but its pages are only touched by recording, so an idle player costs (almost) no
    memory; it is never cleared, since nothing reads it beyond the samples of the current
    recording. */
class TestAudioPlayer : public juce::AudioProcessorValueTreeState::Listener,
                        private juce::Timer
{
public:
    TestAudioPlayer();
    ~TestAudioPlayer() override;

    /** The chain passes 999 seconds of record capacity; the block size is not used. */
    void prepare (double sampleRate, int maximumBlockSize, double recordSeconds);
    void attach (juce::AudioProcessorValueTreeState* tree);

    /** Adds the material to both channels (left and right may be the same channel). Gain in dB;
        -100 or below takes the plain "testPlayerGain" value. Audio thread. */
    void process (float* left, float* right, int numSamples, float gainDb) noexcept;

    void parameterChanged (const juce::String& parameterId, float newValue) override;

    /** Loads a file as the material; false for a missing, non-regular, unaccepted or unreadable
        file (the player then stays stopped). A running playback goes on with the new file.
        Message thread. */
    bool loadFile (const juce::File& file);

    /** Any thread: remembers a file to load (a restored state's); the message thread loads it. */
    void requestLoad (const juce::File& file);

    bool loadRandomFile();
    bool saveToFile (const juce::File& file);
    void toggleRecording();
    void rescanFolder();

    /** Carries out the requests recorded on other threads (the timer calls it). Message thread. */
    void handlePendingRequests();

    double getLengthSeconds() const noexcept;
    double getPositionSeconds() const noexcept;
    float getProgress() const noexcept;
    float getLoadProgress() const noexcept       { return fileLoader.getProgress(); }
    void updateWaveform (int columns);

    juce::File getCurrentFile() const;
    juce::String getDisplayName() const;
    juce::Array<juce::File> getFolderFiles() const;
    int getCurrentIndex() const;
    int getCapacity() const noexcept             { return capacity; }
    PlaybackSpeed getSpeed() const noexcept      { return speed.load (std::memory_order_relaxed); }

    /** True for the file types the player and the folder walk accept. */
    static bool isAcceptedAudioFile (const juce::File& file);
    static constexpr const char* acceptedPatterns = "*.wav;*.aiff;*.aif;*.flac;*.mp3;*.ogg";

    // Read and written by the player panel without a lock.
    std::atomic<bool> playing { false }, reversed { false }, recording { false };
    std::atomic<int> recordedSamples { 0 };
    std::atomic<float> regionStart { 0.0f }, regionEnd { 1.0f };
    std::atomic<bool> waveformDirty { true };
    std::vector<float> waveformMin, waveformMax;
    int waveformPointCount = 0;
    std::atomic<bool> meterEnabled { false };
    std::atomic<float> outputPeak { 0.0f };

    /** Fills the material from files; loadedSamples is the playable length and totalSamples the
        material's length. */
    bo::AudioFileLoader fileLoader;

private:
    void timerCallback() override { handlePendingRequests(); }
    bool pressed (std::atomic<float>& lastValue, float newValue) noexcept;
    void stepFolder (int direction);
    void setMaterialCounts (int samples) noexcept;

    /** Keeps the audio thread away from playerBuffer while the message thread resizes it: raised
        first, then waits for a block that already passed the check to end. */
    void beginBufferChange() noexcept;
    void endBufferChange() noexcept;

    dsp::ParameterListenerSet listeners { *this };
    std::atomic<float>* gainParameter = nullptr;

    juce::AudioBuffer<float> playerBuffer, recordBuffer;
    juce::File currentFile;
    juce::String displayName;
    juce::Array<juce::File> folderFiles;
    int currentIndex = -1;

    dsp::LoopVoice voice;
    std::atomic<double> publishedPosition { 0.0 };
    std::atomic<PlaybackSpeed> speed { PlaybackSpeed::normal };
    int capacity = 0;
    double sampleRate = 44100.0;

    std::atomic<bool> loading { false };
    std::atomic<bool> audioBusy { false };

    std::atomic<float> lastPlayValue { 0.0f }, lastReverseValue { 0.0f }, lastRecordValue { 0.0f },
                       lastHalfSpeedValue { 0.0f }, lastDoubleSpeedValue { 0.0f },
                       lastPreviousFileValue { 0.0f }, lastNextFileValue { 0.0f };

    // Requests recorded off the message thread.
    std::atomic<bool> recordToggleRequested { false };
    std::atomic<int> folderStepRequested { 0 };
    juce::CriticalSection pendingLock;           // guards pendingFile (never taken by the audio thread)
    juce::File pendingFile;

    mutable juce::CriticalSection lock;          // orders the message thread's buffer take-overs and saves

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestAudioPlayer)
};

} // namespace bo
