#pragma once

#include "gui/art/FlowPicture.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace bo::gui
{

/** The parameter art's background thread: traces the flow lines of the newest snapshot, brings
    the back picture up to them and swaps it to the front, so paint only copies a finished
    picture; it also keeps the part of the art each new picture changed, so the art repaints only
    that. A line is drawn again only once it would move by more than the redraw tolerance (half a
    device pixel) or change its alpha by more than half a step (see FlowPictures); a render in
    which no line would is finished without a new picture.

    One per art component, started by its constructor and stopped (joined) by its destructor, so the
    thread never outlives the buffers it writes. Requests are one flag: requests made while a render
    runs cause one more render, not one each. While nobody asks for a picture the thread sleeps on a
    condition variable and costs nothing.

    Message thread: publish, requestRender, withFrontBuffer, takeChangedArea, stop. The snapshot mutex and the buffer
    mutex are never held together, and the worker holds neither while tracing. */
class FlowRenderWorker
{
public:
    FlowRenderWorker();
    ~FlowRenderWorker();

    /** Replaces the snapshot the next render traces. */
    void publish (const FlowSnapshot& snapshot);

    /** Asks for one render of the newest snapshot. */
    void requestRender();

    /** Calls fn with the front buffer (the newest finished picture) under the buffer mutex; a swap
        waits until fn returns. */
    template <typename Fn>
    void withFrontBuffer (Fn&& fn) const
    {
        const std::lock_guard<std::mutex> lock (bufferMutex);
        fn (pictures.front());
    }

    /** How far, in device pixels, a line may move from where it was drawn before it is drawn
        again; 0 draws every line that moved at all (test seam: full-rate pictures). */
    void setRedrawTolerance (float devicePixels) noexcept { redrawTolerance = devicePixels; }

    /** The part of the art (in its pixels) whose picture changed in the renders finished since the
        last call; the list starts empty again. */
    juce::RectangleList<int> takeChangedArea();

    /** Stops a render in progress at the next line and joins the thread. Safe to call twice. */
    void stop();

    bool isRunning() const noexcept          { return running.load(); }

    /** Renders finished since construction, with or without a new picture (test and benchmark
        seam), and the renders that brought a new picture. */
    int getCompletedRenders() const noexcept { return completedRenders.load(); }
    int getNewPictures() const noexcept      { return newPictures.load(); }

    /** CPU time the worker thread spent rendering since construction, in seconds (benchmark seam). */
    double getRenderCpuSeconds() const noexcept { return renderCpuSeconds.load(); }

    /** Worker threads of the process that have started and not yet been joined (test seam: the
        threads end with their owners). */
    static int getLiveThreadCount() noexcept { return liveThreads.load(); }

private:
    void renderLoop();

    mutable std::mutex snapshotMutex;
    FlowSnapshot snapshot;

    mutable std::mutex bufferMutex;
    FlowPictures pictures;      // the front picture is read under bufferMutex; only this thread writes
    juce::RectangleList<int> changedSinceTaken;
    std::atomic<float> redrawTolerance { 0.5f };

    std::mutex wakeMutex;
    std::condition_variable wake;
    std::atomic<bool> running { false }, renderRequested { false }, stopFlag { false };
    std::atomic<int> completedRenders { 0 }, newPictures { 0 };
    std::atomic<double> renderCpuSeconds { 0.0 };
    std::thread thread;
    static inline std::atomic<int> liveThreads { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlowRenderWorker)
};

} // namespace bo::gui
