// Cost of the parameter art behind the editor, over the whole plug-in's parameters.
//
// ParameterArtFrame: one 40 ms frame of enabled art while nobody touches the editor: the timer's
// tick (parameter features, smoothing, snapshot), the worker's tracing and drawing of the flow
// lines, and the paint of the tab area around seven panels. "core%" is the CPU time of the frame
// (message thread and worker thread) as a share of one core over the 40 ms period; "tick ms",
// "render ms" and "paint ms" split it.
//
// ParameterArtTrace and ParameterArtPicture: the two halves of the worker's render for a 1050 x 500
// art (the standalone's tab area): tracing the 64 flow lines, and drawing them all with their
// markers into the picture paint copies (what every frame costs while the field moves visibly).
// ParameterArtRestingFrame: what a frame at rest costs the worker, which traces every line but
// draws again only those that would move by more than half a pixel. Each iteration is one frame
// 40 ms after the one before.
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

namespace
{
/** The field of the n-th frame of a 1050 x 500 art, turned and shifted as a typical preset turns
    and shifts it, with the clocks running as the timer runs them. */
bo::gui::FlowSnapshot benchField (int frame)
{
    bo::gui::FlowSnapshot f;
    f.surfaceWidth = 1050;
    f.surfaceHeight = 500;
    f.area = { 10.0f, 0.0f, (float) f.surfaceWidth - 20.0f, (float) f.surfaceHeight - 5.0f };
    f.pivotX = f.area.x + f.area.width / 2.0f;
    f.pivotY = f.area.y + f.area.height / 2.0f;
    f.angle = -0.25f;
    f.cosAngle = std::cos (f.angle);
    f.sinAngle = std::sin (f.angle);
    f.offsetX = 120.0f, f.offsetY = 45.0f, f.scale = 1.8f, f.gain = 0.6f, f.frequency = 0.9f;
    f.time = 40.0f + 0.018f * (float) frame;
    f.phase = 7.0f + 0.0072f * (float) frame;
    f.settings.timeOffset = 0.4f;
    f.colour = juce::Colour (0xff969696);
    return f;
}
} // namespace

static void ParameterArtTrace (benchmark::State& state)
{
    std::vector<bo::gui::FlowLineRecord> lines;
    std::atomic<bool> stop { false };
    int frame = 0;

    for (auto _ : state)
    {
        bo::gui::renderLines (lines, benchField (frame++ % 1000), stop);
        benchmark::DoNotOptimize (lines.data());
    }
}
BENCHMARK (ParameterArtTrace)->Unit (benchmark::kMicrosecond);

static void ParameterArtPicture (benchmark::State& state)
{
    std::array<bo::gui::FlowLineBuffer, 2> buffers;
    std::atomic<bool> stop { false };
    std::array<bo::gui::FlowSnapshot, 2> fields { benchField (0), benchField (1) };

    for (size_t i = 0; i < buffers.size(); ++i)
        bo::gui::renderLines (buffers[i].lines, fields[i], stop);

    size_t n = 0;

    for (auto _ : state)
    {
        auto& b = buffers[n % 2];
        const auto& f = fields[n % 2];
        ++n;
        bo::gui::drawLinePicture (b, f.surfaceWidth, f.surfaceHeight, f.colour, 0.5f, 1.0f);
        benchmark::DoNotOptimize (b.picture.getPixelAt (500, 250));
    }
}
BENCHMARK (ParameterArtPicture)->Unit (benchmark::kMicrosecond);

// One frame of the worker at rest, as the art runs it: tracing every line and bringing the picture
// up to the lines that would move by more than half a pixel. "lines redrawn" is the share of
// lines drawn again per frame.
static void ParameterArtRestingFrame (benchmark::State& state)
{
    bo::gui::FlowPictures pictures;
    std::vector<bo::gui::FlowLineRecord> lines;
    std::atomic<bool> stop { false };
    int frame = 0;
    double redrawn = 0.0, total = 0.0;

    for (auto _ : state)
    {
        const auto f = benchField (frame++);
        bo::gui::renderLines (lines, f, stop);
        juce::RectangleList<int> changed;
        const bo::gui::FlowPictures::Style style { f.surfaceWidth, f.surfaceHeight, 1.0f, f.colour, 0.5f };

        if (pictures.update (lines, f.area, style, 0.5f, changed))
        {
            pictures.swap();
            redrawn += pictures.getLinesRedrawn();
        }

        total += (double) lines.size();
        benchmark::DoNotOptimize (changed.getNumRectangles());
    }

    state.counters["lines redrawn %"] = 100.0 * redrawn / std::max (1.0, total);
}
BENCHMARK (ParameterArtRestingFrame)->Unit (benchmark::kMicrosecond);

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
