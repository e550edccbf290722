#include "BenchHelpers.h"
#include "core/BoEffectAudioProcessor.h"

// processBlock of the whole processor at 48 kHz stereo, a new instance as created.
static void BM_ProcessorDefault (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    constexpr double sampleRate = 48000.0;

    BoEffectAudioProcessor processor;
    benchutil::prepareProcessor (processor, sampleRate, blockSize);
    benchutil::processBlocks (state, processor, blockSize, sampleRate);
}
BENCHMARK (BM_ProcessorDefault)->Arg (64)->Arg (128)->Arg (256);
