// Cost of the parameter art behind the editor, over the whole plug-in's parameters.
//
// ParameterArtFrame: one 40 ms frame of enabled art while nobody touches the editor: the timer's
// tick (parameter features, smoothing, snapshot), the worker's tracing and drawing of the flow
// lines, and the paint of the tab area around seven panels. "core%" is the CPU time of the frame
// (message thread and worker thread) as a share of one core over the 40 ms period; "tick ms",
// "render ms" and "paint ms" split it.
//
// ParameterArtDisabled: the process's CPU time while the message loop idles, without art (0) and
// with art that is attached but hidden (1), as "core%". Hidden art stops its timer and its worker
// sleeps, so both read the same.

#include "core/BoEffectAudioProcessor.h"
#include "gui/art/ParameterArtComponent.h"
#include "gui/boCustomLookAndFeel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

double seconds (Clock::duration d) { return std::chrono::duration<double> (d).count(); }

double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

double processCpuSeconds() { return cpuSeconds (CLOCK_PROCESS_CPUTIME_ID); }
double threadCpuSeconds()  { return cpuSeconds (CLOCK_THREAD_CPUTIME_ID); }

/** The tab area of the editor at its design size with seven panels, as the art sees it. */
std::vector<juce::Rectangle<int>> panelAreas()
{
    return { { 20, 30, 300, 230 }, { 340, 30, 240, 230 }, { 600, 30, 380, 230 }, { 1000, 30, 380, 230 },
             { 20, 300, 420, 250 }, { 470, 300, 300, 250 }, { 800, 330, 330, 220 } };
}
} // namespace

static void ParameterArtFrame (benchmark::State& state)
{
    BoEffectAudioProcessor processor;
    boCustomLookAndFeel lnf;
    bo::gui::ParameterArtComponent art (lnf);
    art.setBounds (0, 0, 1400, 580);
    art.setExclusionAreas (panelAreas());
    art.attachToProcessor (processor.getParameters());
    art.setSignalLevel (0.3f);

    juce::Image image (juce::Image::ARGB, art.getWidth(), art.getHeight(), true);
    juce::uint32 now = 100000;
    double tickTime = 0.0, renderTime = 0.0, paintTime = 0.0;

    const auto& worker = art.getRenderWorker();
    const double renderCpuBefore = worker.getRenderCpuSeconds();

    for (auto _ : state)
    {
        const auto t0 = threadCpuSeconds();
        art.tick (now);
        now += 40;
        tickTime += threadCpuSeconds() - t0;

        const int before = worker.getCompletedRenders();
        art.requestRender();

        while (worker.getCompletedRenders() == before)
            std::this_thread::sleep_for (std::chrono::microseconds (100));

        const auto t1 = threadCpuSeconds();
        {
            juce::Graphics g (image);
            art.paintEntireComponent (g, true);
        }
        paintTime += threadCpuSeconds() - t1;
        benchmark::DoNotOptimize (image.getPixelAt (700, 10));
    }

    renderTime = worker.getRenderCpuSeconds() - renderCpuBefore;
    const auto frames = (double) state.iterations();
    const auto perFrame = (tickTime + renderTime + paintTime) / frames;
    state.counters["core%"] = 100.0 * perFrame / 0.040;
    state.counters["tick ms"] = 1000.0 * tickTime / frames;
    state.counters["render ms"] = 1000.0 * renderTime / frames;
    state.counters["paint ms"] = 1000.0 * paintTime / frames;
}
BENCHMARK (ParameterArtFrame)->Unit (benchmark::kMillisecond);

// Argument: 0 no art, 1 art attached but hidden.
static void ParameterArtDisabled (benchmark::State& state)
{
    BoEffectAudioProcessor processor;
    boCustomLookAndFeel lnf;
    std::unique_ptr<bo::gui::ParameterArtComponent> art;

    if (state.range (0) != 0)
    {
        art = std::make_unique<bo::gui::ParameterArtComponent> (lnf);
        art->setBounds (0, 0, 1400, 580);
        art->setVisible (false);
        art->attachToProcessor (processor.getParameters());
    }

    double cpu = 0.0, wall = 0.0;

    for (auto _ : state)
    {
        const auto w0 = Clock::now();
        const auto c0 = processCpuSeconds();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
        cpu += processCpuSeconds() - c0;
        wall += seconds (Clock::now() - w0);
    }

    state.counters["core%"] = 100.0 * cpu / wall;
}
BENCHMARK (ParameterArtDisabled)->Arg (0)->Arg (1)->Iterations (4)->Unit (benchmark::kMillisecond);
