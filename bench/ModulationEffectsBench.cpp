#include "BenchHelpers.h"
#include "blocks/ParameterIds.h"
#include "dsp/Flanger.h"
#include "dsp/Phaser.h"
#include "dsp/Tremolo.h"
#include "dsp/Wah.h"

// The flanger, phaser, wah and tremolo on their own at 48 kHz stereo, switched on, in blocks of
// the given size. Values reach each effect through its listener, as the parameter tree would
// deliver them.

namespace
{
    constexpr double sampleRate = 48000.0;

    template <typename Effect>
    void run (benchmark::State& state, Effect& effect) { benchutil::runStereoEffect (state, effect, sampleRate); }
}

// Argument 1: mode (0 "Normal", 1 "Barberpole Up": two taps per channel).
static void BM_Flanger (benchmark::State& state)
{
    namespace f = bo::ids::flanger;
    const juce::String p (bo::ids::prefix::flanger);
    bo::dsp::Flanger flanger;
    flanger.attach (nullptr, p);
    flanger.parameterChanged (p + f::feedback, 0.6f);
    flanger.parameterChanged (p + f::mode, (float) state.range (1));
    flanger.parameterChanged (p + f::rateLinked, 0.0f);
    flanger.parameterChanged (p + f::enabled, 1.0f);
    flanger.prepare (sampleRate, (int) state.range (0));
    run (state, flanger);
}
BENCHMARK (BM_Flanger)->Args ({ 128, 0 })->Args ({ 128, 1 })->Args ({ 512, 0 })->Args ({ 512, 1 });

// Argument 1: stages per chain; argument 2: mode.
static void BM_Phaser (benchmark::State& state)
{
    namespace ph = bo::ids::phaser;
    const juce::String p (bo::ids::prefix::phaser);
    bo::dsp::Phaser phaser;
    phaser.attach (nullptr, p);
    phaser.parameterChanged (p + ph::stages, (float) state.range (1));
    phaser.parameterChanged (p + ph::mode, (float) state.range (2));
    phaser.parameterChanged (p + ph::feedback, 0.5f);
    phaser.parameterChanged (p + ph::rateLinked, 0.0f);
    phaser.parameterChanged (p + ph::enabled, 1.0f);
    phaser.prepare (sampleRate, (int) state.range (0));
    run (state, phaser);
}
BENCHMARK (BM_Phaser)->Args ({ 128, 6, 0 })->Args ({ 128, 12, 0 })->Args ({ 128, 12, 1 })->Args ({ 512, 12, 1 });

static void BM_Wah (benchmark::State& state)
{
    namespace w = bo::ids::wah;
    const juce::String p (bo::ids::prefix::wah);
    bo::dsp::Wah wah;
    wah.attach (nullptr, p);
    wah.parameterChanged (p + w::enabled, 1.0f);
    wah.prepare (sampleRate, (int) state.range (0));
    run (state, wah);
}
BENCHMARK (BM_Wah)->Arg (128)->Arg (512);

static void BM_Tremolo (benchmark::State& state)
{
    namespace t = bo::ids::tremolo;
    bo::dsp::Tremolo tremolo;
    tremolo.attach (nullptr);
    tremolo.parameterChanged (t::rateLinked, 0.0f);
    tremolo.parameterChanged (t::enabled, 1.0f);
    tremolo.prepare (sampleRate, (int) state.range (0));
    run (state, tremolo);
}
BENCHMARK (BM_Tremolo)->Arg (128)->Arg (512);
