/*
 * Runs one background thread that turns the newest published field snapshot into a picture. A
 * caller publishes first and then requests a render; the request wakes the loop, which copies the
 * snapshot, traces its lines, updates the back picture and swaps it to the front. Changed
 * rectangles pile up across swaps until they are taken.
 */
#include "gui/art/FlowRenderWorker.h"

#include <ctime>

namespace
{
double threadCpuSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    // 2 s and 500,000,000 ns give 2.5.
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}
}

namespace bo::gui
{

FlowRenderWorker::FlowRenderWorker()
{
    stopFlag = false;
    running = true;
    // Started last, so the loop finds its flags already set.
    thread = std::thread ([this] { renderLoop(); });
    ++liveThreads;
}

FlowRenderWorker::~FlowRenderWorker()
{
    stop();
}

void FlowRenderWorker::publish (const FlowSnapshot& newSnapshot)
{
    const std::lock_guard<std::mutex> lock (snapshotMutex);
    snapshot = newSnapshot;
}

void FlowRenderWorker::requestRender()
{
    {
        // Without this lock the notification could fall between the loop's check of the flag and
        // its sleep, and be lost.
        const std::lock_guard<std::mutex> lock (wakeMutex);
        renderRequested = true;
    }
    wake.notify_one();
}

juce::RectangleList<int> FlowRenderWorker::takeChangedArea()
{
    juce::RectangleList<int> taken;
    const std::lock_guard<std::mutex> lock (bufferMutex);
    // Swapping with an empty list hands over the area and resets it in one step.
    taken.swapWith (changedSinceTaken);
    return taken;
}

void FlowRenderWorker::stop()
{
    {
        const std::lock_guard<std::mutex> lock (wakeMutex);
        stopFlag = true;
        renderRequested = true;
    }
    wake.notify_one();

    // False after the first join, so a second call doesn't lower the count again.
    if (thread.joinable())
    {
        thread.join();
        --liveThreads;
    }

    running = false;
}

void FlowRenderWorker::renderLoop()
{
    FlowSnapshot local;
    std::vector<FlowLineRecord> traced;
    juce::RectangleList<int> changed;

    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock (wakeMutex);
            wake.wait (lock, [this] { return renderRequested.load() || stopFlag.load(); });

            if (stopFlag)
                return;

            // Cleared before the snapshot is copied, so a request made from here on causes another
            // pass.
            renderRequested = false;
        }

        {
            const std::lock_guard<std::mutex> lock (snapshotMutex);
            local = snapshot;
        }

        // An empty field area keeps the previous picture on screen.
        if (local.area.width <= 0.0f || local.area.height <= 0.0f)
            continue;

        const auto cpuStart = threadCpuSeconds();

        if (! renderLines (traced, local, stopFlag))
            return;

        // Only this thread writes the pictures, and paint only reads the front one, so the back
        // one is brought up to date without the lock.
        changed.clear();
        // The last value maps level 0 to 0.5, 0.4 to 0.7 and 1 to 1.
        const FlowPictures::Style style { local.surfaceWidth, local.surfaceHeight, local.pixelScale, local.colour,
                                          0.5f + 0.5f * local.level };

        if (local.surfaceWidth > 0 && local.surfaceHeight > 0
            && pictures.update (traced, local.area, style, redrawTolerance.load(), changed))
        {
            // One lock covers both steps, so an area that is taken already has its picture in
            // front.
            const std::lock_guard<std::mutex> lock (bufferMutex);
            pictures.swap();
            changedSinceTaken.add (changed);
            ++newPictures;
        }

        // A separate load and store suffice because only this thread writes the total.
        renderCpuSeconds = renderCpuSeconds.load() + threadCpuSeconds() - cpuStart;
        ++completedRenders;
    }
}

} // namespace bo::gui
