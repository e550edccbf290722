#include "SharedTimer.h"

#include <map>

namespace bo::gui
{

namespace
{
    void askToReadBoundsAgain (void* nativeWindow);
}

/** The shared timers of one period, called in the order they started. Its ticks come from the
    window system's vertical blank while the clocks are paced by a window (see Clocks), else from
    its own framework timer. */
class SharedTimer::Clock : private juce::Timer
{
public:
    Clock (Clocks& owner, int periodMs) : clocks (owner), period (periodMs) {}
    ~Clock() override { stopTimer(); }

    void add (SharedTimer& member);

    void remove (SharedTimer& member)
    {
        const auto it = std::find (members.begin(), members.end(), &member);

        if (it == members.end())
            return;

        // During a tick the list is only marked; the tick compacts it when it is done.
        if (ticking)
            *it = nullptr;
        else
            members.erase (it);

        if (members.empty())
            stopTimer();
    }

    bool isRunning() const noexcept { return ! members.empty(); }

    /** Switches between the framework timer (unpaced) and the vertical blank (paced). */
    void setPaced (bool shouldBePaced, double nowMs)
    {
        nextDueMs = nowMs + period;

        if (shouldBePaced || members.empty())
            stopTimer();
        else if (! isTimerRunning())
            startTimer (period);
    }

    /** Called at every vertical blank while paced: ticks when the period is due, within half a
        frame, so the clock keeps its rate on average whatever the display's refresh rate. */
    void onFrame (double nowMs, double frameMs)
    {
        if (members.empty() || nowMs + 0.5 * frameMs < nextDueMs)
            return;

        nextDueMs = juce::jmax (nextDueMs + period, nowMs);
        tick();
    }

private:
    void timerCallback() override;

    void tick()
    {
        // A callback may destroy the last shared timer, and with it this clock: the clocks stay
        // alive until the tick is over.
        const juce::SharedResourcePointer<Clocks> keepAlive;

        ticking = true;
        const auto count = members.size(); // timers started during this tick begin at the next one

        for (size_t i = 0; i < count; ++i)
            if (auto* member = members[i]; member != nullptr && (member->gate == nullptr || isOnScreen (*member->gate)))
                member->timerCallback();

        ticking = false;
        members.erase (std::remove (members.begin(), members.end(), nullptr), members.end());

        if (members.empty())
            stopTimer();
    }

    Clocks& clocks;
    const int period;
    double nextDueMs = 0.0;
    std::vector<SharedTimer*> members;
    bool ticking = false;
};

/** Every clock in use, one per period, created on first use and kept while any shared timer
    exists.

    While the program has a window, the clocks tick from that window's vertical-blank callback, which
    the framework already runs to flush repaints: each separate timer deadline wakes the framework's
    timer thread and the message thread once, so clocks on their own timers would add a few dozen
    wake-ups a second to an editor where nothing moves. A slow watchdog (twice a second) notices
    when the window goes away (or its vertical blank stops) and hands the clocks back to their own
    timers. */
class SharedTimer::Clocks : private juce::ComponentPeer::VBlankListener,
                            private juce::Timer
{
public:
    ~Clocks() override
    {
        stopTimer();
        unpace();
    }

    Clock& get (int periodMs)
    {
        auto& clock = clocks[periodMs];

        if (clock == nullptr)
            clock = std::make_unique<Clock> (*this, periodMs);

        return *clock;
    }

    int countRunning() const
    {
        return (int) std::count_if (clocks.begin(), clocks.end(), [] (const auto& entry) { return entry.second->isRunning(); });
    }

    bool isPaced() const noexcept { return peer != nullptr; }

    /** Paces every clock from the largest window's vertical blank, when there is a window. */
    void tryToPace()
    {
        // A window reads its display's refresh rate when it is created and when the window system
        // tells it its bounds: the windows that are already there are asked to read them again.
        if (assumeRefreshRateWhereUnreported())
            for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
                askToReadBoundsAgain (juce::ComponentPeer::getPeer (i)->getNativeHandle());

        if (peer != nullptr)
            return;

        juce::ComponentPeer* largest = nullptr;

        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            if (auto* candidate = juce::ComponentPeer::getPeer (i);
                candidate != stalledPeer
                && (largest == nullptr || candidate->getBounds().getWidth() * candidate->getBounds().getHeight()
                                          > largest->getBounds().getWidth() * largest->getBounds().getHeight()))
                largest = candidate;

        if (largest == nullptr)
            return;

        peer = largest;
        peer->addVBlankListener (this);
        lastFrameMs = juce::Time::getMillisecondCounterHiRes();

        for (auto& entry : clocks)
            entry.second->setPaced (true, lastFrameMs);

        startTimer (watchdogPeriodMs);
    }

private:
    static constexpr int watchdogPeriodMs = 500;

    void unpace()
    {
        if (peer == nullptr)
            return;

        if (juce::ComponentPeer::isValidPeer (peer))
            peer->removeVBlankListener (this);

        peer = nullptr;
        const auto now = juce::Time::getMillisecondCounterHiRes();

        for (auto& entry : clocks)
            entry.second->setPaced (false, now);
    }

    void onVBlank() override
    {
        const juce::SharedResourcePointer<Clocks> keepAlive;
        const auto now = juce::Time::getMillisecondCounterHiRes();
        const auto frame = juce::jlimit (1.0, 50.0, now - lastFrameMs);
        lastFrameMs = now;

        for (auto& entry : clocks)
            entry.second->onFrame (now, frame);
    }

    // Watchdog: the paced window was closed, or its vertical blank stopped (a window that stops
    // its vertical blank is not chosen again, so the clocks do not keep losing ticks to it).
    void timerCallback() override
    {
        const bool valid = juce::ComponentPeer::isValidPeer (peer);

        if (valid && juce::Time::getMillisecondCounterHiRes() - lastFrameMs < 2.0 * watchdogPeriodMs)
            return;

        stalledPeer = valid ? peer : nullptr;
        stopTimer();
        unpace();
    }

    std::map<int, std::unique_ptr<Clock>> clocks;
    juce::ComponentPeer* peer = nullptr;
    const juce::ComponentPeer* stalledPeer = nullptr;
    double lastFrameMs = 0.0;
};

void SharedTimer::Clock::add (SharedTimer& member)
{
    members.push_back (&member);

    if (members.size() > 1)
        return;

    nextDueMs = juce::Time::getMillisecondCounterHiRes() + period;
    clocks.tryToPace();

    if (! clocks.isPaced())
        startTimer (period);
}

void SharedTimer::Clock::timerCallback()
{
    // Running on its own timer means no window was there to pace it: look again (cheap).
    if (juce::ComponentPeer::getNumPeers() > 0)
    {
        clocks.tryToPace();

        if (clocks.isPaced())
            return;
    }

    tick();
}

//==================================================================================================
bool SharedTimer::assumeRefreshRateWhereUnreported()
{
    // The framework runs each window's vertical blank (which flushes its repaints and paces these
    // clocks) at the refresh rate its display reports, and at 100 Hz where the display reports
    // none (virtual and remote screens). 100 wake-ups a second of the timer thread and the message
    // thread are most of what an editor costs where nothing moves; the common 60 Hz of real
    // displays repaints as smoothly. The framework keeps its list of displays as a plain member of
    // the desktop (its own object, handed out as const), and reads the rate again whenever a
    // window's bounds are updated from the window system.
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    bool filled = false;

    for (auto& display : displays.displays)
    {
        if (display.verticalFrequencyHz.value_or (0.0) < 1.0)
        {
            display.verticalFrequencyHz = assumedRefreshRateHz;
            filled = true;
        }
    }

    return filled;
}

SharedTimer::SharedTimer (const juce::Component* onlyWhileShowing) : gate (onlyWhileShowing) {}

SharedTimer::~SharedTimer()
{
    stopTimer();
}

void SharedTimer::startTimer (int intervalMilliseconds)
{
    const auto period = juce::jmax (1, intervalMilliseconds);

    if (period == intervalMs)
        return;

    stopTimer();
    intervalMs = period;
    clocks->get (period).add (*this);
}

void SharedTimer::startTimerHz (int timesPerSecond)
{
    if (timesPerSecond > 0)
        startTimer (1000 / timesPerSecond);
    else
        stopTimer();
}

void SharedTimer::stopTimer()
{
    if (intervalMs <= 0)
        return;

    clocks->get (intervalMs).remove (*this);
    intervalMs = 0;
}

int SharedTimer::getNumClocks()
{
    const juce::SharedResourcePointer<Clocks> all;
    return all->countRunning();
}

bool SharedTimer::isPacedByWindow()
{
    const juce::SharedResourcePointer<Clocks> all;
    return all->isPaced();
}

bool SharedTimer::isOnScreen (const juce::Component& component)
{
    auto* top = &component;

    for (;;)
    {
        if (! top->isVisible())
            return false;

        auto* parent = top->getParentComponent();

        if (parent == nullptr)
            break;

        top = parent;
    }

    auto* peer = top->getPeer();

    if (peer == nullptr)
        return false;

    // Asking for the minimised state is a round trip to the window system: it is asked again only
    // for another window or after 250 ms. Message thread only, like every caller.
    static struct
    {
        juce::ComponentPeer* peer = nullptr;
        juce::uint32 askedAt = 0;
        bool minimised = false;
    } last;

    const auto now = juce::Time::getMillisecondCounter();

    if (peer != last.peer || now - last.askedAt >= 250)
    {
        last.peer = peer;
        last.askedAt = now;
        last.minimised = peer->isMinimised();
    }

    return ! last.minimised;
}

} // namespace bo::gui

//==================================================================================================
// Xlib last: its macros clash with the framework's names.
#include <X11/Xlib.h>

namespace bo::gui
{
namespace
{
    int ignoreXError (Display*, XErrorEvent*) { return 0; }

    /** Sends the window a GravityNotify event, on which the framework reads the window's bounds
        (and its display's refresh rate) from the window system again; nothing else changes. A
        connection of its own, whose errors are ignored instead of fatal: the window may be gone. */
    void askToReadBoundsAgain (void* nativeWindow)
    {
        const auto window = (Window) (juce::pointer_sized_uint) nativeWindow;

        if (window == 0)
            return;

        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return;

        const auto previousHandler = XSetErrorHandler (ignoreXError);

        XEvent event {};
        event.xgravity.type = GravityNotify;
        event.xgravity.display = display;
        event.xgravity.event = window;
        event.xgravity.window = window;
        XSendEvent (display, window, False, StructureNotifyMask, &event);

        XSync (display, False);
        XSetErrorHandler (previousHandler);
        XCloseDisplay (display);
    }
}
} // namespace bo::gui
