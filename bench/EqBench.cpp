#include "BenchHelpers.h"
#include "blocks/ParameterIds.h"
#include "dsp/GraphicEQ.h"
#include "dsp/ParametricEQ.h"

// Both equalisers at their largest band counts on their own at 48 kHz stereo, switched on, in
// blocks of the given size. Values reach each equaliser through its listener, as the parameter
// tree would deliver them.

namespace
{
    constexpr double sampleRate = 48000.0;
}

// Argument 1: the analyser off (0) or on (1: pre and post spectra, one transform per 2048 samples
// and path). Every one of the 121 bands has a seed, so every section runs.
static void BM_GraphicEQ121Bands (benchmark::State& state)
{
    bo::dsp::GraphicEQ eq;
    eq.attach (nullptr, bo::ids::prefix::geq1, bo::ids::prefix::eq1);
    eq.parameterChanged ("eq1Enabled", 1.0f);
    eq.parameterChanged ("eq1FFTMode", (float) (state.range (1) * 3));
    eq.setNumBands (121);

    std::vector<float> seeds (121);

    for (size_t i = 0; i < seeds.size(); ++i)
        seeds[i] = i % 2 == 0 ? 0.5f : -0.25f;

    eq.setSeeds (seeds.data(), (int) seeds.size());
    eq.prepare (sampleRate, (int) state.range (0), 2);
    benchutil::runStereoEffect (state, eq, sampleRate);
}
BENCHMARK (BM_GraphicEQ121Bands)->Args ({ 128, 0 })->Args ({ 512, 0 })->Args ({ 512, 1 });

// Argument 1: steady bands (0), or every band's frequency moving every block (1), as modulation
// would move it, so every band is designed again each block.
static void BM_ParametricEQ32Bands (benchmark::State& state)
{
    const juce::String p (bo::ids::prefix::peq1);
    bo::dsp::ParametricEQ eq;
    eq.attach (nullptr, p, bo::ids::prefix::eq1);
    eq.parameterChanged ("eq1Enabled", 1.0f);
    eq.parameterChanged (p + "NumBands", 32.0f);

    for (int b = 0; b < 32; ++b)
    {
        const auto type = b == 0 ? 1 : (b == 31 ? 11 : (b % 3 == 0 ? 3 : 8)); // HP, shelves and peaks, LP
        eq.parameterChanged (p + "Type" + juce::String (b), (float) type);
        eq.parameterChanged (p + "Freq" + juce::String (b), 40.0f * std::pow (1.2f, (float) b));
        eq.parameterChanged (p + "Gain" + juce::String (b), b % 2 == 0 ? 0.2f : -0.1f);
        eq.parameterChanged (p + "Q" + juce::String (b), 0.7f);
    }

    eq.prepare (sampleRate, (int) state.range (0), 2);

    if (state.range (1) == 0)
    {
        benchutil::runStereoEffect (state, eq, sampleRate);
        return;
    }

    // Moving bands: a listener call per band per block, as from a host's automation.
    const auto blockSize = (int) state.range (0);
    juce::AudioBuffer<float> block (2, blockSize);
    benchutil::fillTestSignal (block, sampleRate);
    std::array<juce::String, 32> freqIds;

    for (int b = 0; b < 32; ++b)
        freqIds[(size_t) b] = p + "Freq" + juce::String (b);

    float sweep = 0.0f;

    for (auto _ : state)
    {
        sweep = sweep > 1.0f ? 0.0f : sweep + 0.01f;

        for (int b = 0; b < 32; ++b)
            eq.parameterChanged (freqIds[(size_t) b], 40.0f * std::pow (1.2f, (float) b) * (1.0f + sweep));

        eq.processStereo (block.getWritePointer (0), block.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    benchutil::reportDeadlineShare (state, blockSize, sampleRate);
}
BENCHMARK (BM_ParametricEQ32Bands)->Args ({ 128, 0 })->Args ({ 512, 0 })->Args ({ 512, 1 });
