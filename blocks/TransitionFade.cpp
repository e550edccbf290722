/*
 * Drives a gain ramp and two callbacks through one atomic state that passes the work between the
 * audio thread and the message thread. After start(), process() ramps down and posts an async
 * update, handleAsyncUpdate() runs the message action and marks it done, and process() then counts
 * blocks, runs the audio action and ramps up. completeWithoutAudio() takes the remaining steps
 * itself when no blocks arrive.
 */
#include "TransitionFade.h"

namespace bo::dsp
{

TransitionFade::~TransitionFade()
{
    cancelPendingUpdate();
    messageAction = nullptr;
    audioAction = nullptr;
}

bool TransitionFade::start (std::function<void()> messageThreadAction)
{
    if (state.load() != idle)
        return false;

    messageAction = std::move (messageThreadAction);
    state.exchange (fadingOut);
    return true;
}

void TransitionFade::handleAsyncUpdate()
{
    if (state.load() != silentAwaitingMessageThread)
        return;

    if (messageAction)
        messageAction();

    state.exchange (messageActionDone);
}

void TransitionFade::completeWithoutAudio()
{
    const auto s = state.load();

    if (s == idle)
        return;

    if (s == fadingOut || s == silentAwaitingMessageThread)
    {
        cancelPendingUpdate();

        if (messageAction)
            messageAction();
    }

    if (s != fadingIn && audioAction)
        audioAction();

    gain = 1.0f;
    state.exchange (idle);
}

void TransitionFade::process (float* left, int numSamples, float* right) noexcept
{
    auto s = state.load();

    if (s == idle)
        return;

    if (s == messageActionDone)
    {
        blockCount = 0;
        state.exchange (countingBlocks);
        s = countingBlocks;
    }

    if (s == countingBlocks)
    {
        // The block that sees messageActionDone already counts as 1, so the audio action runs at
        // the top of the third block and that same block begins the fade-in.
        if (++blockCount >= 3)
        {
            if (audioAction)
                audioAction();

            state.exchange (fadingIn);
            s = fadingIn;
        }
    }

    for (int i = 0; i < numSamples; ++i)
    {
        if (s == fadingOut)
        {
            // A step of 1/256 is exact in float, so the ramp lands on 0 after 256 samples, however
            // they are split into blocks.
            gain -= 1.0f / 256.0f;

            if (gain <= 0.0f)
            {
                gain = 0.0f;
                state.exchange (silentAwaitingMessageThread);
                s = silentAwaitingMessageThread;
                triggerAsyncUpdate();
            }
        }
        else if (s == fadingIn)
        {
            gain += 1.0f / 256.0f;

            if (gain >= 1.0f)
            {
                gain = 1.0f;
                state.exchange (idle);
                return;
            }
        }

        left[i] *= gain;

        if (right != nullptr)
            right[i] *= gain;
    }
}

} // namespace bo::dsp
