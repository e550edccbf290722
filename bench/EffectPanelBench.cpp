// The effect panels' meter timers: every panel ticks 30 times a second for as long as it exists,
// also while its tab is hidden. EffectPanelMeterSecond is one second of those ticks for the
// fourteen panels of the dynamics, modulation, pitch, generator, filter and saturator modules,
// with the signal-level display on and the modules playing (levels that move, so the meters
// repaint-request every tick): its time per iteration over one second is the share of one core
// the panels' meters take. The meters only ask for repaints here; painting is measured elsewhere.

#include "BenchHelpers.h"

#include "core/BoEffectAudioProcessor.h"
#include "gui/panels/CompressorComponent.h"
#include "gui/panels/FlangerComponent.h"
#include "gui/panels/HpLpComponent.h"
#include "gui/panels/MultibandSaturatorComponent.h"
#include "gui/panels/NoiseGateComponent.h"
#include "gui/panels/PhaserComponent.h"
#include "gui/panels/PitchShifterComponent.h"
#include "gui/panels/TestAudioGeneratorComponent.h"
#include "gui/panels/WahComponent.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace bo::gui;

std::vector<std::unique_ptr<EffectPanel>> makePanels (boCustomLookAndFeel& lnf, BoEffectAudioProcessor& processor)
{
    auto& chain = processor.getEffectChain();
    auto& tree = processor.getParameters();
    std::vector<std::unique_ptr<EffectPanel>> panels;

    const auto add = [&] (auto panel, auto&& attach)
    {
        attach (*panel);
        panel->setSize (400, 135);
        panels.push_back (std::move (panel));
    };

    add (std::make_unique<NoiseGateComponent> (lnf), [&] (auto& p) { p.attach (chain.getNoiseGate(), tree); });
    add (std::make_unique<PitchShifterComponent> (lnf), [&] (auto& p) { p.attach (chain.getPitchShifter(), tree); });
    add (std::make_unique<TestAudioGeneratorComponent> (lnf), [&] (auto& p) { p.attach (chain.getTestGenerator(), tree); });
    add (std::make_unique<HpLpComponent> (lnf), [&] (auto& p) { p.attach (chain.getFilter1(), tree, "flt1"); });
    add (std::make_unique<HpLpComponent> (lnf), [&] (auto& p) { p.attach (chain.getFilter2(), tree, "flt2"); });
    add (std::make_unique<MultibandSaturatorComponent> (lnf), [&] (auto& p) { p.attach (chain.getSaturator(), tree); });

    for (int i = 0; i < 2; ++i)
    {
        const juce::String n = i == 0 ? "" : "2";
        add (std::make_unique<CompressorComponent> (lnf), [&] (auto& p) { p.attach (chain.getCompressor (i), tree, "comp" + n); });
        add (std::make_unique<FlangerComponent> (lnf), [&] (auto& p) { p.attach (chain.getFlanger (i), tree, "flanger" + n); });
        add (std::make_unique<PhaserComponent> (lnf), [&] (auto& p) { p.attach (chain.getPhaser (i), tree, "phaser" + n); });
        add (std::make_unique<WahComponent> (lnf), [&] (auto& p) { p.attach (chain.getWah (i), tree, "wah" + n); });
    }

    return panels;
}
} // namespace

static void EffectPanelMeterSecond (benchmark::State& state)
{
    auto processor = std::make_unique<BoEffectAudioProcessor>();
    benchutil::prepareProcessor (*processor, 48000.0, 256);

    for (auto* id : { "compEnabled", "comp2Enabled", "flangerEnabled", "phaserEnabled", "wahEnabled", "psEnabled", "flt1Enabled", "ampEnabled" })
        if (auto* p = processor->getParameters().getParameter (id))
            p->setValueNotifyingHost (1.0f);

    boCustomLookAndFeel lnf;
    auto panels = makePanels (lnf, *processor);

    // A few blocks between ticks keep the peaks moving, as playing does; they are not timed.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    int offset = 0;

    for (auto _ : state)
    {
        for (int tick = 0; tick < 30; ++tick)
        {
            state.PauseTiming();
            benchutil::fillTestSignal (buffer, 48000.0, offset);
            offset += 256;
            processor->processBlock (buffer, midi);
            state.ResumeTiming();

            for (auto& panel : panels)
                panel->timerCallback();
        }
    }

    panels.clear();
}
BENCHMARK (EffectPanelMeterSecond)->Unit (benchmark::kMicrosecond);
