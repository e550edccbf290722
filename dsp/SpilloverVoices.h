#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace bo::dsp
{

/** Ring-out bookkeeping of one voice of an effect that keeps a voice per comparison slot (reverb,
    delay). A voice is current (fed with the input), ringing (its tail sounds on silent input while
    another slot is current) or idle (costs nothing). A ringing voice ends once its output has
    stayed below 0.001 for 9.999 seconds of samples; a louder block restarts that count. */
struct TailState
{
    static constexpr float threshold = 0.001f;
    static constexpr double holdSeconds = 9.999;

    bool active = false;
    float peak = 0.0f;     // largest output of the last ringing block
    int quietSamples = 0;  // samples since the ringing voice last reached the threshold

    void startRinging() noexcept { active = true; peak = 1.0f; quietSamples = 0; }
    void stop() noexcept         { active = false; peak = 0.0f; quietSamples = 0; }

    /** Records the peak of one ringing block of numSamples; true when the tail has now ended. */
    bool endsAfterBlock (float blockPeak, int numSamples, double sampleRate) noexcept
    {
        peak = blockPeak;

        if (! (peak < threshold))
        {
            quietSamples = 0;
            return false;
        }

        quietSamples += numSamples;
        return quietSamples >= (int) std::floor (sampleRate * holdSeconds);
    }
};

/** One setting of a voice that was taken over while ringing. The slot's own parameter values
    reach the tree only after the switch, so until then the parameters still hold the values of
    the slot just left; following them would jump the ringing tail to foreign settings (a click
    in the echoes, a step in the wet level) and back. The held value stays in force until the
    parameter's target moves away from what it was at the switch. */
struct HeldValue
{
    bool active = false;
    float atSwitch = 0.0f, value = 0.0f;

    void hold (float voiceValue, float targetAtSwitch) noexcept { active = true; value = voiceValue; atSwitch = targetAtSwitch; }
    void release() noexcept                                    { active = false; }

    /** The value in force for this target. */
    float operator() (float target) noexcept
    {
        if (active && target == atSwitch)
            return value;

        active = false;
        return target;
    }
};

/** Makes voice `index` current. The voice being left starts ringing with spillover on and is
    cleared (clear (voice)) with it off, after storeLeaving (voice) has kept its settings. Then
    enter (voice, wasRinging) sets up the new voice: a ringing one carries on its tail as the current
    sound, an idle one starts clean. Indices outside the voices and the current index change nothing. */
template <typename Voice, std::size_t N, typename StoreFn, typename ClearFn, typename EnterFn>
void switchSpilloverVoice (std::array<Voice, N>& voices, int& currentSlot, int index, bool spillover,
                           StoreFn&& storeLeaving, ClearFn&& clear, EnterFn&& enter) noexcept
{
    if (index < 0 || index >= (int) N || index == currentSlot)
        return;

    auto& leaving = voices[(std::size_t) currentSlot];
    storeLeaving (leaving);

    if (spillover)
        leaving.tail.startRinging();
    else
        clear (leaving);

    currentSlot = index;
    auto& entering = voices[(std::size_t) index];
    const bool wasRinging = entering.tail.active;
    entering.tail.stop();
    enter (entering, wasRinging);
}

/** True while the voice of that slot rings out in the background; false for other indices. */
template <typename Voice, std::size_t N>
bool isRingingVoice (const std::array<Voice, N>& voices, int index) noexcept
{
    return index >= 0 && index < (int) N && voices[(std::size_t) index].tail.active;
}

/** Puts a voice's filter pair (filterLeft, filterRight) at rest, switched on, and ends its tail;
    the effect clears its own reverberation or lines. */
template <typename Voice>
void clearFiltersAndTail (Voice& voice) noexcept
{
    for (auto* f : { &voice.filterLeft, &voice.filterRight })
    {
        f->hardReset();
        f->setEnabled (true);
    }

    voice.tail.stop();
}

} // namespace bo::dsp
