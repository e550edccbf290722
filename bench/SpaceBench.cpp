#include "BenchHelpers.h"
#include "blocks/ParameterIds.h"
#include "dsp/Reverb.h"
#include "dsp/StereoDelay.h"

// The reverb and the stereo delay of the output stage at 48 kHz stereo: the current slot's voice
// alone, and the worst case of every slot sounding at once (the current voice plus the tails of
// the five other comparison slots ringing out).

namespace
{
constexpr double sampleRate = 48000.0;

template <typename Effect>
void processBlock (Effect& effect, juce::AudioBuffer<float>& block, int n)
{
    if constexpr (std::is_same_v<Effect, bo::dsp::Reverb>)
        effect.processStereo (block.getWritePointer (0), block.getWritePointer (1), n);
    else
        effect.process (block.getWritePointer (0), block.getWritePointer (1), n);
}

void setUp (bo::dsp::Reverb& r, int blockSize)
{
    namespace id = bo::ids::reverb;
    r.attach (nullptr);
    r.parameterChanged (id::roomSize, 0.95f);
    r.parameterChanged (id::mix, 0.5f);
    r.parameterChanged (id::lpfFreq, 8000.0f);
    r.parameterChanged (id::spillover, 1.0f);
    r.parameterChanged (id::enabled, 1.0f);
    r.prepare (sampleRate, blockSize, 2);
}

void setUp (bo::dsp::StereoDelay& d, int blockSize)
{
    namespace id = bo::ids::delay;
    d.attach (nullptr);
    d.parameterChanged (id::leftTime, 375.0f);
    d.parameterChanged (id::rightTime, 500.0f);
    d.parameterChanged (id::feedback, 0.9f);
    d.parameterChanged (id::mix, 0.5f);
    d.parameterChanged (id::lpfFreq, 6000.0f);
    d.parameterChanged (id::spillover, 1.0f);
    d.parameterChanged (id::enabled, 1.0f);
    d.prepare (sampleRate, blockSize);
}

/** Visits every slot, feeding each voice a little signal, and comes back to slot 5, so the five
    other voices ring out. */
template <typename Effect>
void startAllTails (Effect& effect, juce::AudioBuffer<float>& signal, int blockSize)
{
    for (int slot = 0; slot < Effect::numVoices; ++slot)
    {
        effect.switchSlot (slot);

        for (int i = 0; i < 8; ++i)
            processBlock (effect, signal, blockSize);
    }
}

template <typename Effect>
int ringingVoices (const Effect& effect)
{
    int count = 0;

    for (int slot = 0; slot < Effect::numVoices; ++slot)
        count += effect.isVoiceRinging (slot) ? 1 : 0;

    return count;
}

template <typename Effect>
void runSpaceBenchmark (benchmark::State& state, bool allTails)
{
    const auto blockSize = (int) state.range (0);
    Effect effect;
    setUp (effect, blockSize);

    if (allTails)
    {
        juce::AudioBuffer<float> signal (2, blockSize);
        benchutil::fillTestSignal (signal, sampleRate);
        startAllTails (effect, signal, blockSize);
    }

    benchutil::forEachBlock (state, blockSize, sampleRate, [&] (juce::AudioBuffer<float>& block)
    {
        processBlock (effect, block, blockSize);

        // A tail ends once it has been quiet for ten seconds; keep the worst case going.
        if (allTails && ringingVoices (effect) < Effect::numVoices - 1)
        {
            state.PauseTiming();
            startAllTails (effect, block, blockSize);
            state.ResumeTiming();
        }
    });
}
} // namespace

static void BM_Reverb (benchmark::State& state)          { runSpaceBenchmark<bo::dsp::Reverb> (state, false); }
static void BM_ReverbSixSlots (benchmark::State& state)  { runSpaceBenchmark<bo::dsp::Reverb> (state, true); }
static void BM_Delay (benchmark::State& state)           { runSpaceBenchmark<bo::dsp::StereoDelay> (state, false); }
static void BM_DelaySixSlots (benchmark::State& state)   { runSpaceBenchmark<bo::dsp::StereoDelay> (state, true); }

BENCHMARK (BM_Reverb)->Arg (64)->Arg (256);
BENCHMARK (BM_ReverbSixSlots)->Arg (64)->Arg (256);
BENCHMARK (BM_Delay)->Arg (64)->Arg (256);
BENCHMARK (BM_DelaySixSlots)->Arg (64)->Arg (256);
