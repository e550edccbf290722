#include "BenchHelpers.h"
#include "core/BoEffectAudioProcessor.h"
#include "blocks/ParameterIds.h"
#include "dsp/TestAudioGenerator.h"

// The test generator's costliest waveform: a saw at 20 Hz, with every harmonic below half the
// sample rate (1199 at 48 kHz), 128-sample blocks. Argument: sample rate.
static void BM_TestGeneratorSaw20Hz (benchmark::State& state)
{
    const auto sampleRate = (double) state.range (0);
    constexpr int blockSize = 128;

    BoEffectAudioProcessor processor;
    auto& tree = processor.getParameters();
    auto* type = tree.getParameter (bo::ids::testGenType);
    type->setValueNotifyingHost (type->convertTo0to1 ((float) bo::dsp::TestSignalType::saw));

    bo::dsp::TestAudioGenerator generator;
    generator.attach (&tree);
    generator.prepare (sampleRate);

    juce::AudioBuffer<float> block (2, blockSize);
    benchutil::WorstBlock worst;

    for (auto _ : state)
    {
        block.clear();
        const auto began = worst.start();
        generator.render (block.getWritePointer (0), block.getWritePointer (1), blockSize, -12.0f, 20.0f);
        worst.stop (began);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    benchutil::reportDeadlineShare (state, blockSize, sampleRate);
    worst.report (state, blockSize, sampleRate);
}
BENCHMARK (BM_TestGeneratorSaw20Hz)->Arg (48000)->Arg (192000);

// The whole processor with the tuner on, 48 kHz stereo: one pitch analysis per 4096 samples,
// spread over the following blocks. Argument: block size.
static void BM_ProcessorWithTuner (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    constexpr double sampleRate = 48000.0;

    BoEffectAudioProcessor processor;
    benchutil::prepareProcessor (processor, sampleRate, blockSize);
    auto* tuner = processor.getParameters().getParameter (bo::ids::tunerEnabled);
    tuner->setValueNotifyingHost (1.0f);

    benchutil::WorstBlock worst;
    benchutil::processBlocks (state, processor, blockSize, sampleRate, &worst, 4096 * 4);
}
BENCHMARK (BM_ProcessorWithTuner)->Arg (64)->Arg (128);
