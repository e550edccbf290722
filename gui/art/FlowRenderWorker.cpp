#include "gui/art/FlowRenderWorker.h"

#include <ctime>

namespace
{
double threadCpuSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}
}

namespace bo::gui
{

FlowRenderWorker::FlowRenderWorker()
{
    stopFlag = false;
    running = true;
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
        const std::lock_guard<std::mutex> lock (wakeMutex);
        renderRequested = true;
    }
    wake.notify_one();
}

juce::RectangleList<int> FlowRenderWorker::takeChangedArea()
{
    juce::RectangleList<int> taken;
    const std::lock_guard<std::mutex> lock (bufferMutex);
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
    std::vector<juce::Point<float>> points;
    points.reserve (1024);

    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock (wakeMutex);
            wake.wait (lock, [this] { return renderRequested.load() || stopFlag.load(); });

            if (stopFlag)
                return;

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

        // Only this thread writes the back buffer, and paint never reads it.
        auto& back = buffers[(size_t) backIndex];
        renderLines (back, local, stopFlag, points);

        if (stopFlag)
            return;

        juce::RectangleList<int> changed;

        if (local.surfaceWidth > 0 && local.surfaceHeight > 0)
        {
            drawLinePicture (back, local.surfaceWidth, local.surfaceHeight, local.colour, 0.5f + 0.5f * local.level,
                             local.pixelScale);

            // Paint only reads the front buffer, and only this thread writes either, so it can be
            // compared without the lock.
            changed = changedArea (back, buffers[(size_t) frontIndex]);
        }

        {
            const std::lock_guard<std::mutex> lock (bufferMutex);
            std::swap (frontIndex, backIndex);
            changedSinceTaken.add (changed);
        }

        renderCpuSeconds = renderCpuSeconds.load() + threadCpuSeconds() - cpuStart;
        ++completedRenders;
    }
}

} // namespace bo::gui
