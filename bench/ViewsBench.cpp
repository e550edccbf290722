// Costs of the views: painting a loop waveform and the visualiser in each mode (message thread,
// once per 30 ms tick at most), and the transform the visualiser's render thread runs for each
// batch of samples in the spectrum and spectrogram modes.

#include "gui/boCustomLookAndFeel.h"
#include "gui/views/LooperWaveformComponent.h"
#include "gui/views/VisualizerComponent.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <thread>
#include <vector>

namespace
{
std::vector<float> sineBlock (int n, double frequency)
{
    std::vector<float> x ((size_t) n);

    for (int i = 0; i < n; ++i)
        x[(size_t) i] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / 48000.0);

    return x;
}

template <typename Component>
void paintInto (Component& c, juce::Image& image)
{
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
}
} // namespace

// The looper panels' waveform at its bottom-section size, 550 x 40, with a region and a playhead.
static void ViewsLooperWaveformPaint (benchmark::State& state)
{
    boCustomLookAndFeel lnf;
    bo::gui::LooperWaveformComponent view (lnf);
    view.setBounds (0, 0, 550, 40);

    std::vector<float> mins (550), maxs (550);

    for (size_t i = 0; i < mins.size(); ++i)
    {
        maxs[i] = 0.8f * std::abs (std::sin ((float) i * 0.07f));
        mins[i] = -maxs[i];
    }

    bo::gui::LooperWaveformComponent::DisplayState display;
    display.minValues = &mins;
    display.maxValues = &maxs;
    display.numPoints = 550;
    display.hasContent = true;
    display.isPlaying = true;
    display.playProgress = 0.4f;
    display.regionStart = 0.1f;
    display.regionEnd = 0.9f;
    view.setDisplayState (display);

    juce::Image image (juce::Image::ARGB, 550, 40, true);

    for (auto _ : state)
    {
        paintInto (view, image);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (ViewsLooperWaveformPaint)->Unit (benchmark::kMicrosecond);

// The visualiser at a bottom-section size of 600 x 160 in mode 0 (waveform, 2048 samples), 1
// (spectrum, 16384 points) or 2 (spectrogram, 96 columns of history), after its render thread has
// prepared what it shows.
static void ViewsVisualizerPaint (benchmark::State& state)
{
    boCustomLookAndFeel lnf;
    bo::gui::VisualizerComponent view (lnf);
    view.setBounds (0, 0, 600, 160);
    view.setSampleRate (48000.0f);
    juce::Image image (juce::Image::ARGB, 600, 160, true);
    paintInto (view, image);

    while (view.getMode() != (int) state.range (0))
        view.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), view.getLeftHalf().getCentre().toFloat(),
                                          juce::ModifierKeys::rightButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &view, &view,
                                          juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));

    const auto x = sineBlock (16384, 440.0);

    for (int batch = 0; batch < 10; ++batch)
    {
        const auto before = view.getRenderCount();
        view.pushSamples (x.data(), x.data(), view.getRequestedSampleCount());

        while (view.getRenderCount() == before)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    for (auto _ : state)
    {
        paintInto (view, image);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (ViewsVisualizerPaint)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

// What the render thread computes per channel for each batch in the spectrum modes: a Hann window
// and a magnitude transform of 2^order points (the framework's transform, as the view uses it).
static void ViewsVisualizerTransform (benchmark::State& state)
{
    const auto order = (int) state.range (0);
    const auto size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window ((size_t) size, juce::dsp::WindowingFunction<float>::hann, true);
    const auto x = sineBlock (size, 440.0);
    std::vector<float> work ((size_t) (2 * size));

    for (auto _ : state)
    {
        std::fill (work.begin(), work.end(), 0.0f);
        std::copy (x.begin(), x.end(), work.begin());
        window.multiplyWithWindowingTable (work.data(), (size_t) size);
        fft.performFrequencyOnlyForwardTransform (work.data(), true);
        benchmark::DoNotOptimize (work[10]);
    }
}
BENCHMARK (ViewsVisualizerTransform)->Arg (11)->Arg (14)->Unit (benchmark::kMicrosecond);
