#include "BenchHelpers.h"
#include "tests/host/ClapHost.h"

// process of the built vellicor2.clap at 48 kHz stereo through a minimal host: the adapter's
// cost over the processor's own (compare BM_ProcessorDefault) without events, and with output
// gain automation that cuts every block at the given number of event positions.
static void BM_ClapProcess (benchmark::State& state)
{
    const auto blockSize = (uint32_t) state.range (0);
    const auto eventsPerBlock = (uint32_t) state.range (1);
    constexpr double sampleRate = 48000.0;

    claphost::Module module (VELLICOR_CLAP_MODULE);
    claphost::Host host;
    claphost::Instance plugin (module, host);

    if (! plugin.isValid() || ! plugin.activate (sampleRate, blockSize))
    {
        state.SkipWithError ("vellicor2.clap did not load");
        return;
    }

    const auto gain = plugin.paramId ("Output Gain");
    claphost::InputEvents events;

    for (uint32_t e = 0; e < eventsPerBlock; ++e)
        events.addValue (e * blockSize / eventsPerBlock, gain, (e % 2) == 0 ? -1.0 : 1.0);

    juce::AudioBuffer<float> source (2, (int) blockSize * 64);
    benchutil::fillTestSignal (source, sampleRate);
    int offset = 0;

    for (auto _ : state)
    {
        for (size_t ch = 0; ch < 2; ++ch)
            std::copy_n (source.getReadPointer ((int) ch, offset), blockSize, plugin.input (0, ch));

        plugin.process (blockSize, &events);
        benchmark::DoNotOptimize (plugin.output (0, 0));
        offset = (offset + (int) blockSize) % (source.getNumSamples() - (int) blockSize + 1);
    }

    benchutil::reportDeadlineShare (state, (int) blockSize, sampleRate);
}
BENCHMARK (BM_ClapProcess)->Args ({ 64, 0 })->Args ({ 256, 0 })->Args ({ 256, 8 })->Args ({ 256, 64 });
