// The editor window: how long it takes to open, and what it costs while it sits open with no
// audio flowing and nothing moving.
//
// EditorOpen/0 is the constructor alone (what the host waits for); EditorOpen/1 adds the posted
// steps that build the tab contents and the first paint of the whole window. EditorIdleSecond is
// one second of the editor's own timers at their rates (update timer 33 per second, header and
// bottom-section meters 30 per second each, looper overlay 10 per second) and of the meter timers
// of every effect panel of the three tabs (30 per second each, hidden or not) with nothing to show:
// its time per second over one second is the share of one core they take. EditorIdleOnScreen is
// the whole process's idle cost with the editor on a screen, art off and on; the standalone
// program's (at its default settings) is measured by bench/standalone-idle-cpu.sh.

#include "BenchHelpers.h"

#include "core/BoEffectAudioProcessor.h"
#include "gui/editor/BoEffectAudioProcessorEditor.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace juce
{
// The framework's own message-loop step (its Linux message loop calls it): waits for and dispatches
// one message. runDispatchLoopUntil polls with 1 ms sleeps instead, which would dominate an idle
// measurement.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
std::unique_ptr<BoEffectAudioProcessor> makeBenchProcessor()
{
    auto processor = std::make_unique<BoEffectAudioProcessor>();
    benchutil::prepareProcessor (*processor, 48000.0, 256);
    return processor;
}
} // namespace

static void EditorOpen (benchmark::State& state)
{
    auto processor = makeBenchProcessor();
    const auto withBuildAndPaint = state.range (0) != 0;

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());

        if (withBuildAndPaint)
        {
            auto* e = dynamic_cast<BoEffectAudioProcessorEditor*> (editor.get());

            while (! (e->toneBuilt && e->postBuilt && e->preBuilt))
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

            auto image = e->createComponentSnapshot (e->getLocalBounds(), true, 1.0f);
            benchmark::DoNotOptimize (image.getPixelAt (10, 10));
        }

        state.PauseTiming();
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        state.ResumeTiming();
    }
}
BENCHMARK (EditorOpen)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

static void EditorIdleSecond (benchmark::State& state)
{
    auto processor = makeBenchProcessor();
    std::unique_ptr<BoEffectAudioProcessorEditor> editor (dynamic_cast<BoEffectAudioProcessorEditor*> (processor->createEditorIfNeeded()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    // Every tab built, as after the first minutes of use.
    editor->buildPreTab();
    editor->buildToneTab();
    editor->buildPostTab();
    std::vector<bo::gui::SharedTimer*> panelTimers;

    for (auto* content : std::initializer_list<bo::gui::TabContent*> { editor->preContent.get(), editor->toneContent.get(),
                                                                        editor->postContent.get() })
        for (auto* panel : content->getPanels())
            if (auto* timer = dynamic_cast<bo::gui::SharedTimer*> (panel))
                panelTimers.push_back (timer);

    // The timers run by hand from here on, at their rates over one second.
    editor->updateTimer.stopTimer();
    editor->header.stopTimer();
    editor->bottomSection->stopTimer();
    editor->overlays.looperOverlay->stopTimer();

    for (auto* timer : panelTimers)
        timer->stopTimer();

    for (auto _ : state)
    {
        for (int i = 0; i < 33; ++i)
            editor->updateTimer.timerCallback();

        for (int i = 0; i < 30; ++i)
        {
            editor->header.timerCallback();
            editor->bottomSection->timerCallback();

            for (auto* timer : panelTimers)
                timer->timerCallback();
        }

        for (int i = 0; i < 10; ++i)
            editor->overlays.looperOverlay->timerCallback();
    }

    state.counters["panelTimers"] = (double) panelTimers.size();

    // Seconds per simulated second, in percent of one core.
    state.counters["coreShare%"] = benchmark::Counter ((double) state.iterations() / 100.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (EditorIdleSecond)->Unit (benchmark::kMicrosecond);

// The whole process with the editor shown on a screen (run under xvfb-run), no audio flowing and no
// input: its user and system time over ten seconds of a blocking message loop (as the standalone
// program runs it), in percent of one core,
// with the background art off (0) and on (1). Every thread counts: the framework's timers and
// drawing, the editor's timers and the art's render worker.
static void EditorIdleOnScreen (benchmark::State& state)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("needs a display (run under xvfb-run)");
        return;
    }

    auto processor = makeBenchProcessor();
    processor->setParameterArtEnabled (state.range (0) != 0);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    editor->addToDesktop (0);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3000);   // tabs built, first paints done

    const auto cpuSeconds = []
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return (double) (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
               + 1.0e-6 * (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    };

    double cpu = 0.0, wall = 0.0;

    for (auto _ : state)
    {
        const auto cpuBefore = cpuSeconds();
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();

        while (juce::Time::getMillisecondCounterHiRes() - wallBefore < 10000.0)
            juce::dispatchNextMessageOnSystemQueue (false);

        cpu += cpuSeconds() - cpuBefore;
        wall += (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
    }

    state.counters["coreShare%"] = 100.0 * cpu / wall;
    editor.reset();
}
BENCHMARK (EditorIdleOnScreen)->Arg (0)->Arg (1)->Iterations (1)->UseRealTime()->Unit (benchmark::kSecond);
