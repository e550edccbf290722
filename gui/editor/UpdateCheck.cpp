/*
 * Fetches a version number over HTTP without blocking the message thread, compares it with the
 * local one and words the answer. Service::check gives each request a Worker with its own thread;
 * run fetches, posts the result to the callback on the message thread and sets finished. The
 * Service's timer cancels workers past their deadline and deletes finished ones. classify turns a
 * FetchResult into an Outcome, and describe puts that into text.
 */
#include "UpdateCheck.h"

namespace bo::update
{

// Accepts one to three digits, optionally followed by a dot and one to six more: "2.15" passes,
// while "2.", ".5" and "1.2.3" don't.
bool isValidVersionText (const juce::String& text)
{
    const auto dot = text.indexOfChar ('.');
    const auto whole = dot < 0 ? text : text.substring (0, dot);
    const auto fraction = dot < 0 ? juce::String() : text.substring (dot + 1);

    const auto digitsOnly = [] (const juce::String& s, int maxLength)
    {
        return s.isNotEmpty() && s.length() <= maxLength && s.containsOnly ("0123456789");
    };

    return digitsOnly (whole, 3) && (dot < 0 || digitsOnly (fraction, 6));
}

Outcome classify (const FetchResult& result, const juce::String& localVersion)
{
    if (! result.reachable)
        return Outcome::noConnection;

    if (! isValidVersionText (result.text))
        return Outcome::unparsable;

    // Versions compare as decimal numbers, not part by part, so 2.10 equals 2.1.
    const auto remote = result.text.getFloatValue();
    const auto local = localVersion.getFloatValue();

    // Text such as "0.0" passes the digit check but counts as no version.
    if (remote == 0.0f)
        return Outcome::unparsable;

    // The tolerance lies on one side only: with remote 2.15, local 2.1505 is the latest, 2.152 is
    // future and 2.149 finds a newer one.
    if (local >= remote && local <= remote + 0.001f)
        return Outcome::latest;

    return remote > local ? Outcome::newer : Outcome::future;
}

Report describe (const FetchResult& result, const juce::String& localVersion)
{
    Report report;
    report.outcome = classify (result, localVersion);
    report.title = "Check for Updates";

    switch (report.outcome)
    {
        case Outcome::noConnection:
            report.message = "Could not connect to the update server.\nPlease check your internet connection.";
            break;

        case Outcome::unparsable:
            report.message = "Could not parse remote version information.";
            break;

        case Outcome::latest:
            report.icon = juce::MessageBoxIconType::InfoIcon;
            report.message = "You have the latest version installed (v" + localVersion + ").";
            break;

        case Outcome::newer:
            report.icon = juce::MessageBoxIconType::InfoIcon;
            // The remote text has passed isValidVersionText here, so it is at most ten characters
            // of digits and one dot.
            report.message = "A new version is available (v" + result.text + ").\nYou are running v" + localVersion + ".";
            report.offersWebsite = true;
            break;

        case Outcome::future:
            report.icon = juce::MessageBoxIconType::InfoIcon;
            report.message = "You are living in the future! (v" + localVersion + " > v" + result.text + ")";
            break;
    }

    return report;
}

//==================================================================================================
/** One fetch. The stream is made on the message thread, so the service can cancel it at any time. */
class Service::Worker : public juce::Thread
{
public:
    Worker (const juce::URL& address, Callback callbackToUse)
        : juce::Thread ("UpdateCheck"),
          stream (address, false),
          callback (std::move (callbackToUse)),
          startedMs (juce::Time::getMillisecondCounter())
    {
        stream.withConnectionTimeout (connectionTimeoutMs);
    }

    ~Worker() override
    {
        // Comes first to end a blocked connect or read, since stopThread (-1) waits for the thread
        // without limit.
        cancel();
        stopThread (-1);
    }

    void cancel()
    {
        // The exit flag is set before the stream is cancelled, so that run sees it once the read
        // returns.
        signalThreadShouldExit();
        stream.cancel();
    }

    // Unsigned subtraction stays right when the millisecond counter wraps round to zero.
    bool isOverdue (juce::uint32 nowMs) const noexcept { return nowMs - startedMs > (juce::uint32) deadlineMs; }

    /** The callback, for a worker whose thread never started. */
    Callback takeCallback() { return std::move (callback); }

    std::atomic<bool> finished { false };

private:
    void run() override
    {
        auto result = fetch();

        // After a cancel (deadline or shutdown) the answer is not trusted: report no connection.
        if (threadShouldExit())
            result = {};

        // The callback moves into the message, so it can run after this worker is deleted.
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            juce::MessageManager::callAsync ([cb = std::move (callback), result] { if (cb) cb (result); });

        // Must stay last: once reapFinished sees the flag, it may start deleting the worker.
        finished = true;
    }

    FetchResult fetch()
    {
        FetchResult result;

        if (threadShouldExit() || ! stream.connect (nullptr) || threadShouldExit())
            return result;

        // A failed connection can still "connect" the stream: only an HTTP status is an answer.
        const auto status = stream.getStatusCode();
        result.reachable = status > 0;

        // A 404, say, is reachable with empty text, which classify reports as unparsable and not
        // as no connection.
        if (status != 200)
            return result;

        // The spare byte reveals a body over the limit: total then reaches maxBodyBytes + 1 and
        // the text stays empty.
        char buffer[maxBodyBytes + 1];
        int total = 0;

        while (total <= maxBodyBytes && ! threadShouldExit())
        {
            const auto n = stream.read (buffer + total, maxBodyBytes + 1 - total);

            if (n <= 0)
                break;

            total += n;
        }

        if (total <= maxBodyBytes)
            result.text = juce::String::fromUTF8 (buffer, total).trim();

        return result;
    }

    juce::WebInputStream stream;
    Callback callback;
    const juce::uint32 startedMs;
};

//==================================================================================================
JUCE_IMPLEMENT_SINGLETON (Service)

Service::Service() = default;

Service::~Service()
{
    stopTimer();

    // All are cancelled before the first join, so their waits overlap.
    for (auto& w : workers)
        w->cancel();

    workers.clear();   // each worker's destructor joins its thread
    clearSingletonInstance();
}

void Service::check (const juce::URL& address, Callback onResult)
{
    reapFinished();

    auto worker = std::make_unique<Worker> (address, std::move (onResult));

    if (! worker->startThread())
    {
        // No thread: report no connection (asynchronously, like a finished check).
        juce::MessageManager::callAsync ([cb = worker->takeCallback()] { if (cb) cb ({}); });
        return;
    }

    workers.push_back (std::move (worker));

    if (! isTimerRunning())
        startTimer (250);
}

int Service::getNumRunning() const
{
    int n = 0;

    for (const auto& w : workers)
        if (! w->finished)
            ++n;

    return n;
}

void Service::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();

    for (auto& w : workers)
        if (! w->finished && w->isOverdue (now))
            w->cancel();

    reapFinished();

    if (workers.empty())
        stopTimer();
}

void Service::reapFinished()
{
    // Erasing a worker joins its thread, which is brief because a finished one has only to return
    // from run.
    workers.erase (std::remove_if (workers.begin(), workers.end(), [] (const auto& w) { return w->finished.load(); }),
                   workers.end());
}

} // namespace bo::update
