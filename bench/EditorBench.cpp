// Painting cost of the editor's controls: a panel-sized group of rotary knobs drawn by the look
// and feel, as a panel repaints when its knobs move. The counter "fontBuildsAfterFirstPaint" must
// stay 0: painting builds no font once the first paint made them.

#include "gui/boCustomLookAndFeel.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{
/** A 460 x 230 panel (the size of a compressor panel) with its title bar and eight 80 x 80 knobs. */
struct KnobPanel
{
    explicit KnobPanel (boCustomLookAndFeel& lnf, bool decorated)
    {
        group.setLookAndFeel (&lnf);
        group.setBounds (0, 0, 460, 230);

        for (size_t i = 0; i < knobs.size(); ++i)
        {
            auto& knob = knobs[i];
            knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
            knob.setLookAndFeel (&lnf);
            knob.setRange (0.0, 1.0);
            knob.setValue ((double) i / (double) knobs.size(), juce::dontSendNotification);
            knob.setName ("knob " + juce::String ((int) i + 1));
            knob.setBounds (10 + (int) (i % 4) * 110, 40 + (int) (i / 4) * 90, 80, 80);

            if (decorated)
            {
                knob.getProperties().set ("randomizable", true);
                knob.getProperties().set ("hasModulation", true);
                knob.getProperties().set ("modulationModulatedNorm", 0.5);
            }

            group.addAndMakeVisible (knob);
        }
    }

    ~KnobPanel()
    {
        for (auto& knob : knobs)
            knob.setLookAndFeel (nullptr);

        group.setLookAndFeel (nullptr);
    }

    juce::GroupComponent group { "panel", "compressor" };
    std::array<juce::Slider, 8> knobs;
};
} // namespace

// Argument: 0 plain knobs, 1 knobs with the randomisable ring and a modulation arc.
static void EditorKnobPanelPaint (benchmark::State& state)
{
    boCustomLookAndFeel lnf;
    KnobPanel panel (lnf, state.range (0) != 0);
    juce::Image image (juce::Image::ARGB, panel.group.getWidth(), panel.group.getHeight(), true);

    const auto paint = [&]
    {
        juce::Graphics g (image);
        panel.group.paintEntireComponent (g, true);
    };

    paint();
    const auto buildsAfterFirstPaint = lnf.getFontBuildCount();

    for (auto _ : state)
    {
        paint();
        benchmark::DoNotOptimize (image.getPixelAt (40, 40));
    }

    const auto extraBuilds = lnf.getFontBuildCount() - buildsAfterFirstPaint;
    state.counters["fontBuildsAfterFirstPaint"] = extraBuilds;

    if (extraBuilds != 0)
        state.SkipWithError ("painting built fonts after the first paint");
}
BENCHMARK (EditorKnobPanelPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
