#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace bo::gui
{

/** A timer for the editor's displays that works like juce::Timer for its owner (start at a rate,
    stop, ask whether it runs, a timerCallback) while sharing one framework timer with every other
    SharedTimer of the same period.

    Why: every framework timer wakes the framework's timer thread and posts a message on its own
    schedule. A few hundred knobs and meters, each with its own 30 Hz timer started at its own
    moment, wake the process about every millisecond even when nothing moves. Shared, they cost one
    wake-up per period, and their callbacks run back to back in one message.

    A SharedTimer may be tied to a component: its callback then runs only while that component is
    on screen (it and every parent visible, the window on the desktop and not minimised), so a
    control on a hidden tab or a closed panel costs nothing. isTimerRunning still reports whether
    it was started: it runs as before and only its calls are skipped while its component is off
    screen. Untied timers are called at every tick, shown or not.

    Timers started during a tick are first called at the next one; a timer stopped or destroyed
    during a tick (by another timer's callback) is not called any more. Message thread only. */
class SharedTimer
{
public:
    /** onlyWhileShowing: the component whose being on screen gates the calls, or null. */
    explicit SharedTimer (const juce::Component* onlyWhileShowing = nullptr);
    virtual ~SharedTimer();

    virtual void timerCallback() = 0;

    /** Starts (or restarts with a new period) the timer; a period below 1 ms counts as 1 ms. */
    void startTimer (int intervalMilliseconds);
    /** startTimer with the framework's rate form: a period of 1000 / hz ms in integer division. */
    void startTimerHz (int timesPerSecond);
    void stopTimer();

    bool isTimerRunning() const noexcept   { return intervalMs > 0; }
    int getTimerInterval() const noexcept  { return intervalMs; }

    /** Whether the component is on screen as a user would see it: it and all its parents are
        visible and the top one is on the desktop in a window that is not minimised. Cheaper than
        juce::Component::isShowing, which asks the window system on every call: the minimised state
        of a window is asked at most once per 250 ms. */
    static bool isOnScreen (const juce::Component& component);

    /** The number of clocks in use at present (one per period in use). */
    static int getNumClocks();

    /** Whether the clocks tick from a window's vertical blank at present (else each runs its own
        framework timer). */
    static bool isPacedByWindow();

    /** The refresh rate taken for a display that reports none. */
    static constexpr double assumedRefreshRateHz = 60.0;

    /** Gives every display that reports no refresh rate the assumed one, so its windows' vertical
        blank (and with it their repaints and these clocks) runs at that rate rather than the
        framework's fallback of 100 Hz. A window takes the rate when its bounds are next updated
        from the window system. Called when the clocks look for a window to follow; returns whether
        a display was changed. Message thread only. */
    static bool assumeRefreshRateWhereUnreported();

private:
    class Clock;
    class Clocks;

    const juce::Component* const gate;
    int intervalMs = 0;
    juce::SharedResourcePointer<Clocks> clocks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SharedTimer)
};

} // namespace bo::gui
