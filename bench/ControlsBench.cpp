// Cost of the randomisation controls on the message thread: a whole-editor randomise through the
// registry (every knob of every panel), the drawing of a two-value knob, and a level meter fed a
// steady level (which must not ask for repaints).

#include "core/RandomizationStores.h"
#include "gui/boCustomLookAndFeel.h"
#include "gui/bindings/RandomizationRegistry.h"
#include "gui/controls/TwoValueRotarySlider.h"
#include "gui/controls/boLevelMeter.h"
#include "gui/controls/boRandomizableSlider.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

// Argument: the number of registered knobs (the full editor has a few hundred).
static void RegistryRandomiseAll (benchmark::State& state)
{
    bo::RandomizableMap locks;
    bo::RandomizationRegistry registry (locks);
    std::vector<std::unique_ptr<boRandomizableSlider>> knobs;

    for (int i = 0; i < state.range (0); ++i)
    {
        auto knob = std::make_unique<boRandomizableSlider>();
        knob->setRange (0.0, 1.0);
        knob->parameterId = "knob" + juce::String (i);
        knob->lockMap = &locks;
        knob->tags = { "global", "panel" + juce::String (i / 8) };
        knob->setVisible (true);
        registry.registerSlider (knob.get());
        knobs.push_back (std::move (knob));
    }

    for (auto _ : state)
        registry.randomise ({ "global" }, 1.0f);

    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (RegistryRandomiseAll)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);

static void TwoValueKnobPaint (benchmark::State& state)
{
    boCustomLookAndFeel lnf;
    bo::gui::TwoValueRotarySlider knob;
    knob.setLookAndFeel (&lnf);
    knob.setBounds (0, 0, 100, 90);
    knob.setRange (20.0, 20000.0, 1.0, 0.3);
    knob.setMinAndMaxValues (200.0, 5000.0, juce::dontSendNotification);
    knob.setName ("HP/LP");
    knob.showBandColours = true;
    knob.getProperties().set ("randomizable", true);
    knob.setLowModulationDisplay (true, 0.2f);

    juce::Image image (juce::Image::ARGB, 100, 90, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        knob.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (50, 20));
    }

    knob.setLookAndFeel (nullptr);
}
BENCHMARK (TwoValueKnobPaint)->Unit (benchmark::kMicrosecond);

// A meter fed the same level 30 times a second: after the bar settles, no repaint requests.
static void LevelMeterSteadyLevel (benchmark::State& state)
{
    bo::boLevelMeter meter;
    meter.setSize (3, 60);
    int repaintRequests = 0;

    for (int i = 0; i < 100; ++i)
        meter.setLevel (-12.0f);

    for (auto _ : state)
        repaintRequests += meter.setLevel (-12.0f) ? 1 : 0;

    state.counters["repaintRequests"] = repaintRequests;

    if (repaintRequests != 0)
        state.SkipWithError ("a steady level asked for repaints");
}
BENCHMARK (LevelMeterSteadyLevel);
