// The editor window: how long it takes to open, and what it costs while it sits open with no
// audio flowing and nothing moving.
//
// EditorOpen/0 is the constructor alone (what the host waits for); EditorOpen/1 adds the posted
// steps that build the tab contents and the first paint of the whole window. EditorIdleSecond is
// one second of the editor's own timers at their rates (update timer 33 per second, header and
// bottom-section meters 30 per second each, looper overlay 10 per second) and of the meter timers
// of every effect panel of the three tabs (30 per second each, hidden or not) with nothing to show:
// its time per second over one second is the share of one core they take. The whole program's
// idle cost (the framework's timers and drawing included) is measured on the standalone program by
// bench/standalone-idle-cpu.sh.

#include "BenchHelpers.h"

#include "core/BoEffectAudioProcessor.h"
#include "gui/editor/BoEffectAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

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
    std::vector<juce::Timer*> panelTimers;

    for (auto* content : std::initializer_list<bo::gui::TabContent*> { editor->preContent.get(), editor->toneContent.get(),
                                                                        editor->postContent.get() })
        for (auto* panel : content->getPanels())
            if (auto* timer = dynamic_cast<juce::Timer*> (panel))
                panelTimers.push_back (timer);

    // The timers run by hand from here on, at their rates over one second.
    editor->updateTimer.stopTimer();
    editor->header.stopTimer();
    editor->bottomSection->stopTimer();
    editor->looperOverlay->stopTimer();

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
            editor->looperOverlay->timerCallback();
    }

    state.counters["panelTimers"] = (double) panelTimers.size();

    // Seconds per simulated second, in percent of one core.
    state.counters["coreShare%"] = benchmark::Counter ((double) state.iterations() / 100.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (EditorIdleSecond)->Unit (benchmark::kMicrosecond);
