#include "gui/art/FlowRenderWorker.h"

namespace bo::gui
{

FlowRenderWorker::FlowRenderWorker()
{
    stopFlag = false;
    running = true;
    thread = std::thread ([this] { renderLoop(); });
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

void FlowRenderWorker::stop()
{
    {
        const std::lock_guard<std::mutex> lock (wakeMutex);
        stopFlag = true;
        renderRequested = true;
    }
    wake.notify_one();

    if (thread.joinable())
        thread.join();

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

        // Only this thread writes the back buffer, and paint never reads it.
        renderLines (buffers[(size_t) backIndex], local, stopFlag, points);

        if (stopFlag)
            return;

        {
            const std::lock_guard<std::mutex> lock (bufferMutex);
            std::swap (frontIndex, backIndex);
        }

        ++completedRenders;
    }
}

} // namespace bo::gui
