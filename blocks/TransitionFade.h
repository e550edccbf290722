#pragma once

#include <juce_events/juce_events.h>
#include <atomic>
#include <functional>

namespace bo::dsp
{

/** Makes a wholesale change click-free: fades the signal through it to silence over 256 samples,
    runs a message-thread action while silent, waits three blocks, runs an optional audio-thread
    action and fades back in over 256 samples.

    start() on the message thread; process() once per block on the audio thread. A start is refused
    unless the fade is idle. */
class TransitionFade : private juce::AsyncUpdater
{
public:
    enum State : int
    {
        idle = 0,
        fadingOut = 1,
        silentAwaitingMessageThread = 2,
        messageActionDone = 3,
        countingBlocks = 4,
        fadingIn = 5
    };

    TransitionFade() = default;
    ~TransitionFade() override;

    /** Set once by the owner: runs on the audio thread after the wait, before the fade-in. */
    void setAudioThreadAction (std::function<void()> action) { audioAction = std::move (action); }

    /** Message thread. Refused (false, action dropped) unless idle. */
    bool start (std::function<void()> messageThreadAction);

    /** Audio thread: multiplies the samples by the fade gain in place. */
    void process (float* left, int numSamples, float* right) noexcept;

    int getState() const noexcept        { return state.load(); }
    float getGain() const noexcept       { return gain; }
    bool isIdle() const noexcept         { return getState() == idle; }

    /** Message thread, only while no audio is processed: finishes a started transition at once,
        running whichever of its actions have not run yet, and returns to idle at unity gain. */
    void completeWithoutAudio();

private:
    void handleAsyncUpdate() override;

    std::atomic<int> state { idle };
    float gain = 1.0f;
    int blockCount = 0;
    std::function<void()> messageAction, audioAction;

    JUCE_DECLARE_NON_COPYABLE (TransitionFade)
};

} // namespace bo::dsp
