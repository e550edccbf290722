#include "BenchHelpers.h"
#include "core/BoEffectAudioProcessor.h"

// processBlock of the whole processor at 48 kHz stereo, a new instance as created.
static void BM_ProcessorDefault (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    constexpr double sampleRate = 48000.0;

    BoEffectAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> source (2, blockSize * 64), block (2, blockSize);
    benchutil::fillTestSignal (source, sampleRate);
    juce::MidiBuffer midi;
    int offset = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, source, ch, offset, blockSize);

        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        offset = (offset + blockSize) % (source.getNumSamples() - blockSize + 1);
    }

    benchutil::reportDeadlineShare (state, blockSize, sampleRate);
}
BENCHMARK (BM_ProcessorDefault)->Arg (64)->Arg (128)->Arg (256);
