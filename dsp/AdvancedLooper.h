#pragma once

#include "AudioFileLoader.h"
#include "EffectShape.h"
#include "LoopPlayback.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <vector>

namespace bo::dsp
{

/** One loop of the advanced looper: its buffer, transport, speed, region, gain and send flag. */
struct LoopSlot
{
    juce::AudioBuffer<float> loopBuffer;
    std::atomic<int> loopLength { 0 };
    std::atomic<int> recordedSamples { 0 };
    LoopVoice voice;                                   // audio thread, under the lock
    std::atomic<double> publishedPosition { 0.0 };     // voice.playPosition for the panel
    std::atomic<LoopTransportState> transportState { LoopTransportState::stopped };
    std::atomic<PlaybackSpeed> speed { PlaybackSpeed::normal };
    std::atomic<float> regionStart { 0.0f }, regionEnd { 1.0f };
    std::atomic<float> gainDb { 0.0f }, gainLinear { 1.0f };
    std::atomic<bool> sendToInput { false };
    std::vector<float> waveformMin, waveformMax;
    int waveformPointCount = 0;
    std::atomic<bool> waveformDirty { true };

    /** How much of the slot may play: the loop length after a recording, the loaded part while a
        file loads into it. */
    std::atomic<int> playableSamples { 0 };
};

/** The six-slot looper of the output stage. Slots are recorded one after another on the active
    slot and all play together over the passing signal, each forward or reversed at its own speed,
    region and gain, times a main gain, with the simple looper's fades and loop-end crossfade.

    With tied buffers on, slots 1 to 5 follow slot 0: their recordings last exactly slot 0's length
    and turn straight into playback, their presses wait for slot 0's next wrap while it plays, and
    every wrap of slot 0 restarts the other playing slots together. A slot sent to the input plays
    into a feedback buffer that the chain adds to the next block's input instead of the output.

    Use: attach (tree), prepare (sample rate, seconds, block size); buttons are the "advLoop..."
    parameters. Slot buffers are allocated at prepare time but cost memory only once written. */
class AdvancedLooper : public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numSlots = 6;

    AdvancedLooper();
    ~AdvancedLooper() override;

    void attach (juce::AudioProcessorValueTreeState* tree);

    /** Empties every slot. The feedback buffer is sized for blocks of maximumBlockSize. */
    void prepare (double sampleRate, double maximumSeconds, int maximumBlockSize = 0);

    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    void setSlotState (int slot, LoopTransportState newState);

    /** Makes the slot active when it is 0 to 5 and not beyond the last selectable slot. */
    void selectSlot (int slot);
    int getActiveSlot() const noexcept { return activeSlot.load (std::memory_order_relaxed); }

    /** The first empty slot among 0 to 4, or 5: slots fill in order. */
    int getLastSelectableSlot() const noexcept;

    bool isSlotSentToInput (int slot) const noexcept;
    void setSlotSentToInput (int slot, bool on) noexcept;

    float getSlotProgress (int slot) const noexcept;
    double getActiveSlotPositionSeconds() const noexcept;
    double getSlotLengthSeconds (int slot) const noexcept;
    float getSlotFillFraction (int slot) const noexcept;
    bool hasAnyRecording() const noexcept;
    LoopTransportState getOverallState() const noexcept;

    /** Saves one slot as a 24-bit WAV; false for an empty slot or a failed write. */
    bool saveSlotToFile (int slot, const juce::File& file);

    /** Saves every recorded slot as "slot_1.wav" to "slot_6.wav" in the folder; true when at least
        one slot holds audio and every recorded slot was written completely. */
    bool saveAllSlotsToDirectory (const juce::File& folder);

    /** Saves the sum of all slots (from sample 0, times their gains and the main gain) as one file
        as long as the longest slot; a mono slot goes to both channels, as it is heard. */
    bool saveMixToFile (const juce::File& file);

    /** Loads a file into a slot (stopped afterwards, region 0 to 1, speed x1). A file that could
        not be opened leaves the slot as it was. */
    bool loadFileIntoSlot (int slot, const juce::File& file);

    void clearSlot (int slot);
    void updateSlotWaveform (int slot, int columns);

    LoopSlot& getSlot (int slot) noexcept             { return slots[(size_t) juce::jlimit (0, numSlots - 1, slot)]; }
    const LoopSlot& getSlot (int slot) const noexcept { return slots[(size_t) juce::jlimit (0, numSlots - 1, slot)]; }
    double getSampleRate() const noexcept             { return sampleRate; }
    int getCapacity() const noexcept                  { return capacity; }

    /** For the effect chain, on the audio thread right after a block. */
    const juce::AudioBuffer<float>& getFeedbackBuffer() const noexcept { return feedbackBuffer; }
    bool isFeedbackReady() const noexcept                              { return feedbackReady; }

    std::atomic<float> mainGainDb { 0.0f }, mainGainLinear { 1.0f };
    std::atomic<bool> tiedBuffers { false };

    /** Meter flag (written by the bottom section), the block's input and output peaks and each
        slot's playback peak. */
    std::atomic<bool> meterEnabled { false };
    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };
    std::array<std::atomic<float>, numSlots> slotPeaks {};

    bo::AudioFileLoader fileLoader;

private:
    enum PendingAction { none = 0, pendingRecord = 1, pendingPlay = 2, pendingReverse = 3 };

    static bool validSlot (int slot) noexcept { return slot >= 0 && slot < numSlots; }
    void process (float* left, float* right, int numSamples) noexcept;
    void recordActiveSlot (const float* left, const float* right, int numSamples) noexcept;
    void followSlotZeroWrap() noexcept;
    int recordingLimit (int slot) const noexcept;
    void ensureSlotCapacity (int slot);
    void stopFileLoadInto (int slot);
    bool pressed (std::atomic<float>& lastValue, float newValue) noexcept;
    void pressTransport (LoopTransportState target);
    void clearPending() noexcept;

    ParameterListenerSet listeners { *this };

    std::array<LoopSlot, numSlots> slots;
    std::atomic<int> activeSlot { 0 };
    double sampleRate = 48000.0;
    int capacity = 0;

    std::atomic<float> lastRecordValue { 0.0f }, lastPlayValue { 0.0f }, lastReverseValue { 0.0f },
                       lastHalfSpeedValue { 0.0f }, lastDoubleSpeedValue { 0.0f },
                       lastNextSlotValue { 0.0f }, lastPreviousSlotValue { 0.0f };

    int pendingAction = none; // under the lock
    int pendingSlot = -1;

    juce::AudioBuffer<float> feedbackBuffer;
    bool feedbackReady = false;

    juce::CriticalSection lock;

    std::atomic<int> loadingSlot { -1 };

    /** The slot whose buffer loadFileIntoSlot is resizing and filling right now, or -1: the audio
        thread leaves it alone and it cannot start recording meanwhile. */
    std::atomic<int> slotBeingLoaded { -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdvancedLooper)
};

} // namespace bo::dsp
