#include "BenchHelpers.h"
#include "core/BoEffectAudioProcessor.h"
#include "blocks/ModulatedParameter.h"
#include "blocks/ParameterIds.h"

namespace
{
    constexpr double benchRate = 48000.0;
    constexpr int benchBlock = 128;

    /** Settings for the i-th benchmark modulator: a mix of waveforms, with every fourth one also
        running an envelope follower and every third one smoothed. */
    bo::modulation::ModulationSettings benchSettings (int i)
    {
        bo::modulation::ModulationSettings s;
        s.lfoEnabled = true;
        s.lfoDepth = 0.5f;
        s.waveform = i % 9;
        s.smoothing = (i % 3 == 0) ? 0.5f : 0.0f;
        s.envEnabled = (i % 4 == 0);
        s.envCombineMode = i % 5;
        s.mappingMode = i % 3;
        return s;
    }
}

// The engine's whole audio-thread work for one block: the three analysis pushes, one tick per
// sample, and one query per sample from the modulated parameter of every modulated id, as the
// effects make them. Argument: the number of active modulators.
static void BM_ModulationEngineBlock (benchmark::State& state)
{
    const auto count = (int) state.range (0);

    bo::modulation::ModulationEngine engine;
    engine.prepare (benchRate, benchBlock);
    const std::atomic<bo::modulation::ModulationEngine*> published { &engine };

    std::vector<std::unique_ptr<bo::dsp::ModulatedParameter>> parameters;

    for (int i = 0; i < count; ++i)
    {
        const auto id = "parameter" + juce::String (i);
        engine.addModulator (id, { 0.0f, 1.0f });
        engine.setSettings (id, benchSettings (i));

        parameters.push_back (std::make_unique<bo::dsp::ModulatedParameter> (0.5f));
        parameters.back()->attach (nullptr, id);
        parameters.back()->setEngineSource (&published);
        parameters.back()->prepare (benchRate, 0.006f);
    }

    juce::AudioBuffer<float> source (1, benchBlock * 64);
    benchutil::fillTestSignal (source, benchRate);
    int offset = 0;
    float sink = 0.0f;

    for (auto _ : state)
    {
        const auto* in = source.getReadPointer (0, offset);

        if (engine.anyEnvelopeActive())
        {
            engine.pushInputSamples (in, benchBlock);
            engine.pushSidechainSamples (in, benchBlock);
            engine.pushPlayerSamples (in, benchBlock);
        }

        for (int i = 0; i < benchBlock; ++i)
            engine.tick();

        for (auto& p : parameters)
            for (int i = 0; i < benchBlock; ++i)
                sink += p->getNextValue();

        benchmark::DoNotOptimize (sink);
        offset = (offset + benchBlock) % (source.getNumSamples() - benchBlock + 1);
    }

    benchutil::reportDeadlineShare (state, benchBlock, benchRate);
}
BENCHMARK (BM_ModulationEngineBlock)->Arg (0)->Arg (1)->Arg (8)->Arg (32);

// The whole processor with the tremolo on, with that many active modulators
// on continuous parameters of the running effects and the output stage. 0 is the baseline.
static void BM_ProcessorWithModulators (benchmark::State& state)
{
    const auto count = (int) state.range (0);

    BoEffectAudioProcessor processor;
    benchutil::prepareProcessor (processor, benchRate, benchBlock);

    auto& tree = processor.getParameters();

    if (auto* p = tree.getParameter (bo::ids::tremolo::enabled))
        p->setValueNotifyingHost (1.0f);

    // Continuous parameters of the running tremolo and the output stage first, then the others
    // in layout order.
    juce::StringArray targets { bo::ids::outputGain, bo::ids::outputPan, bo::ids::tremolo::depth,
                                bo::ids::tremolo::leftRate, bo::ids::tremolo::rightRate };

    for (auto* p : static_cast<juce::AudioProcessor&> (processor).getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            targets.addIfNotAlreadyThere (ranged->getParameterID());

    for (int i = 0; i < count && i < targets.size(); ++i)
        processor.getModulationManager().setModulation (targets[i], benchSettings (i));

    benchutil::processBlocks (state, processor, benchBlock, benchRate);
}
BENCHMARK (BM_ProcessorWithModulators)->Arg (0)->Arg (1)->Arg (8)->Arg (32);
