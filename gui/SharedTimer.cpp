#include "SharedTimer.h"

#include <map>

namespace bo::gui
{

/** One framework timer and the shared timers of its period, called in the order they started. */
class SharedTimer::Clock : private juce::Timer
{
public:
    explicit Clock (int periodMs) : period (periodMs) {}
    ~Clock() override { stopTimer(); }

    void add (SharedTimer& member)
    {
        members.push_back (&member);

        if (! isTimerRunning())
            startTimer (period);
    }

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

    bool isRunning() const noexcept { return isTimerRunning(); }

private:
    void timerCallback() override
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

    const int period;
    std::vector<SharedTimer*> members;
    bool ticking = false;
};

/** Every clock in use, one per period, created on first use and kept while any shared timer
    exists. */
class SharedTimer::Clocks
{
public:
    Clock& get (int periodMs)
    {
        auto& clock = clocks[periodMs];

        if (clock == nullptr)
            clock = std::make_unique<Clock> (periodMs);

        return *clock;
    }

    int countRunning() const
    {
        return (int) std::count_if (clocks.begin(), clocks.end(), [] (const auto& entry) { return entry.second->isRunning(); });
    }

private:
    std::map<int, std::unique_ptr<Clock>> clocks;
};

//==================================================================================================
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
