// Cost of the equaliser graphs on the message thread while they show live spectra.
//
// ParametricGraphFrame: one refresh of the parametric view with 32 bands of mixed types and the
// analyser on "Both": the timer's work (spectra copied under the analyser's lock, the band hash)
// and the repaint of the graph area (grid, both spectra, the 200-point response of 32 bands, the
// nodes). GraphicGraphFrame: the same for the graphic view with 121 bands and a drawn curve (the
// 256-point curve over all bands). Between frames the analyser publishes new spectra (not timed).
// "core%@30Hz" is the frame's time as a share of one core at 30 frames a second.

#include "core/BoEffectAudioProcessor.h"
#include "gui/boCustomLookAndFeel.h"
#include "gui/views/GraphicEQComponent.h"
#include "gui/views/ParametricEQComponent.h"

#include <benchmark/benchmark.h>

namespace
{
void set (BoEffectAudioProcessor& processor, const juce::String& id, float value)
{
    if (auto* p = processor.getParameters().getParameter (id))
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}

/** Plays a block of a bright test tone through the processor, so the analysers publish spectra. */
void feedAudio (BoEffectAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int& position)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < 2048; start += buffer.getNumSamples())
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto t = (float) (position + i) / 48000.0f;
                buffer.setSample (ch, i, 0.3f * std::sin (juce::MathConstants<float>::twoPi * 110.0f * t)
                                         + 0.1f * std::sin (juce::MathConstants<float>::twoPi * 1760.0f * t));
            }

        position += buffer.getNumSamples();
        processor.processBlock (buffer, midi);
    }
}

template <typename Refresh>
void runFrames (benchmark::State& state, BoEffectAudioProcessor& processor, juce::Component& view,
                juce::Rectangle<int> repaintArea, Refresh&& refresh)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    juce::AudioBuffer<float> buffer (2, 256);
    int position = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        feedAudio (processor, buffer, position);
        state.ResumeTiming();

        refresh();
        juce::Graphics g (image);
        g.reduceClipRegion (repaintArea);
        view.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (repaintArea.getCentreX(), repaintArea.getCentreY()));
    }

    state.counters["core%@30Hz"] = benchmark::Counter ((double) state.iterations() / 30.0 / 100.0,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

static void ParametricGraphFrame (benchmark::State& state)
{
    BoEffectAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    set (processor, "eq1Enabled", 1.0f);
    set (processor, "eq1Mode", 1.0f);
    set (processor, "eq1FFTMode", 3.0f);

    juce::Random random (7);

    for (int b = 0; b < 32; ++b)
    {
        const auto id = [b] (const char* suffix) { return juce::String ("peq1") + suffix + juce::String (b); };
        set (processor, id ("Freq"), 30.0f * std::pow (600.0f, (float) b / 31.0f));
        set (processor, id ("Gain"), random.nextFloat() * 0.6f - 0.3f);
        set (processor, id ("Q"), 0.3f + 0.6f * random.nextFloat());
        set (processor, id ("Type"), (float) (b % 4 == 0 ? random.nextInt (12) : 8));
    }

    set (processor, "peq1NumBands", 32.0f);

    boCustomLookAndFeel lnf;
    bo::gui::ParametricEQComponent view (lnf);
    view.attach (processor.getEffectChain().getParametricEQ (0), processor.getParameters(), "peq1", "eq1");
    view.setBounds (0, 0, 700, 160);

    runFrames (state, processor, view, view.getGraphRepaintArea(), [&view] { view.refreshGraph(); });
}
BENCHMARK (ParametricGraphFrame)->Unit (benchmark::kMicrosecond);

static void GraphicGraphFrame (benchmark::State& state)
{
    BoEffectAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    set (processor, "eq1Enabled", 1.0f);
    set (processor, "eq1FFTMode", 3.0f);
    set (processor, "geq1Bands", 4.0f);   // 121 bands

    auto& eq = processor.getEffectChain().getGraphicEQ (0);
    eq.randomiseSeeds();

    boCustomLookAndFeel lnf;
    bo::gui::GraphicEQComponent view (lnf);
    view.attach (eq, processor.getParameters(), "geq1", "eq1");
    view.setBounds (0, 0, 685, 150);

    runFrames (state, processor, view, view.getGraph().getBounds(), [&view] { view.refreshSpectra(); });
}
BENCHMARK (GraphicGraphFrame)->Unit (benchmark::kMicrosecond);
