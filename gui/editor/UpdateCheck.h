#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The update check: what a fetched version file means, and the workers that fetch it.

    A check reads a short plain-text version number from the maker's site on a worker thread. Only
    an answer with status 200 is read, and only its first maxBodyBytes bytes: a longer body is not a
    version file. The text must be a plain decimal number (isValidVersionText) before it is
    compared, so whatever a server sends never reaches a message as anything but digits and a dot. */
namespace bo::update
{

/** What a worker brings back. */
struct FetchResult
{
    /** The server answered (any status). False: no connection, time-out, cancelled. */
    bool reachable = false;

    /** The trimmed body of a status-200 answer within the byte cap; empty otherwise. */
    juce::String text;
};

enum class Outcome
{
    noConnection,   // the server could not be reached
    unparsable,     // no plain version number came back
    latest,         // the installed version (or at most 0.001 above the file's)
    newer,          // the file names a newer version
    future          // the installed version is newer than the file's
};

/** True for one to three digits, optionally followed by a dot and one to six digits. */
bool isValidVersionText (const juce::String& text);

/** The outcome of a fetch against the installed version (both read as decimal numbers). A valid
    text reading as 0 counts as unparsable. */
Outcome classify (const FetchResult& result, const juce::String& localVersion);

/** The message box of an outcome. */
struct Report
{
    Outcome outcome = Outcome::noConnection;
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::WarningIcon;
    juce::String title, message;
    /** Only the newer-version report offers the product page. */
    bool offersWebsite = false;
};

Report describe (const FetchResult& result, const juce::String& localVersion);

/** Runs the fetches of every about panel of the module, each on its own joinable worker thread.

    A worker connects with a 5 s time-out, reads at most maxBodyBytes + 1 bytes and posts its result
    to the message thread, where the callback runs. A worker still running after deadlineMs is
    cancelled (its connection is closed, so it ends within about a second) and reports itself
    unreachable. The service is deleted when the framework shuts down (plug-in module unload,
    program end): it cancels and joins every worker, so no thread outlives the module, and a result
    that was not delivered by then is dropped. Start checks on the message thread. */
class Service : public juce::DeletedAtShutdown,
                private juce::Timer
{
public:
    ~Service() override;

    JUCE_DECLARE_SINGLETON (Service, false)

    using Callback = std::function<void (const FetchResult&)>;

    /** Starts a worker for the address; the callback runs on the message thread with the result. */
    void check (const juce::URL& address, Callback onResult);

    /** Workers that have not finished yet. */
    int getNumRunning() const;

    static constexpr int connectionTimeoutMs = 5000;
    static constexpr int deadlineMs = 15000;
    static constexpr int maxBodyBytes = 32;

private:
    Service();

    class Worker;
    void timerCallback() override;
    void reapFinished();

    std::vector<std::unique_ptr<Worker>> workers;

    JUCE_DECLARE_NON_COPYABLE (Service)
};

} // namespace bo::update
