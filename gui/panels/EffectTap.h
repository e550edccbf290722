#pragma once

#include <atomic>
#include <functional>
#include <type_traits>
#include <utility>

namespace bo::gui
{

/** What an effect panel's frame reads and writes of its effect, shared with the audio thread
    without locks: the meter flag (the effect gathers its block peaks only while it is set), the
    last block's input and output peaks (linear), the enabled flag (the desired state of the
    effect's bypass fader) and the bypass fader's retrigger request.

    EffectTap::of (effect) builds the tap for any effect of the chain, whichever of the two shapes
    its metering takes (public atomics meteringEnabled / inputPeak / outputPeak, or meterEnabled
    with getInputPeak / getOutputPeak) and whether it shows its bypass fader or only isEnabled.
    A panel fed by something else (the output stage's published levels) fills the functions
    itself. An empty setMetering or isEnabled is allowed (no flag to write, always enabled); an
    empty requestRetrigger means the effect has none (it runs its panel's strip actions inside a
    transition fade of its own). Message thread; every function only loads or stores. */
struct EffectTap
{
    std::function<void (bool on)> setMetering;
    std::function<float()> inputPeak, outputPeak;
    std::function<bool()> isEnabled;
    std::function<void()> requestRetrigger;

    /** True once the peaks can be read (the panel is bound). */
    bool isBound() const noexcept { return inputPeak && outputPeak; }

    bool enabled() const { return ! isEnabled || isEnabled(); }

    template <typename Effect>
    static EffectTap of (Effect& effect);
};

//==================================================================================================
namespace tapDetail
{
    template <typename, typename = void> struct HasPublicFader : std::false_type {};
    template <typename E> struct HasPublicFader<E, std::void_t<decltype (std::declval<E&>().fader.getDesiredState())>> : std::true_type {};

    template <typename, typename = void> struct HasMeteringEnabled : std::false_type {};
    template <typename E> struct HasMeteringEnabled<E, std::void_t<decltype (std::declval<E&>().meteringEnabled.store (true))>> : std::true_type {};

    template <typename, typename = void> struct HasPeakGetters : std::false_type {};
    template <typename E> struct HasPeakGetters<E, std::void_t<decltype (std::declval<E&>().getInputPeak())>> : std::true_type {};

    template <typename, typename = void> struct HasRequestRetrigger : std::false_type {};
    template <typename E> struct HasRequestRetrigger<E, std::void_t<decltype (std::declval<E&>().requestRetrigger())>> : std::true_type {};
}

template <typename Effect>
EffectTap EffectTap::of (Effect& effect)
{
    using namespace tapDetail;
    constexpr auto relaxed = std::memory_order_relaxed;
    auto* e = &effect;
    EffectTap tap;

    if constexpr (HasMeteringEnabled<Effect>::value)
        tap.setMetering = [e] (bool on) { e->meteringEnabled.store (on, relaxed); };
    else
        tap.setMetering = [e] (bool on) { e->meterEnabled.store (on, relaxed); };

    if constexpr (HasPeakGetters<Effect>::value)
    {
        tap.inputPeak = [e] { return e->getInputPeak(); };
        tap.outputPeak = [e] { return e->getOutputPeak(); };
    }
    else
    {
        tap.inputPeak = [e] { return e->inputPeak.load (relaxed); };
        tap.outputPeak = [e] { return e->outputPeak.load (relaxed); };
    }

    if constexpr (HasPublicFader<Effect>::value)
    {
        tap.isEnabled = [e] { return e->fader.getDesiredState(); };
        tap.requestRetrigger = [e] { e->fader.requestRetrigger(); };
    }
    else
    {
        tap.isEnabled = [e] { return e->isEnabled(); };

        if constexpr (HasRequestRetrigger<Effect>::value)
            tap.requestRetrigger = [e] { e->requestRetrigger(); };
    }

    return tap;
}

} // namespace bo::gui
