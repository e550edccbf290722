#include "BenchHelpers.h"
#include "blocks/ParameterIds.h"
#include "dsp/CabSimulator2.h"
#include "dsp/HpLpFilter.h"
#include "dsp/MultibandSaturator.h"

// The tone section's effects on their own at 48 kHz stereo, switched on, at the layout's default
// values (delivered through each effect's listener), in blocks of the given size.

namespace
{
    constexpr double sampleRate = 48000.0;

    template <typename Effect>
    void run (benchmark::State& state, Effect& effect) { benchutil::runStereoEffect (state, effect, sampleRate); }
}

// Arguments: block size, oversampling factor (0 to 4, 1x to 16x), anti-aliasing, waveshaper mix
// in percent (0 runs the soft clip alone, as the processor's defaults do; above 0 both paths run).
static void BM_Saturator (benchmark::State& state)
{
    namespace s = bo::ids::saturator;
    const auto blockSize = (int) state.range (0);
    bo::dsp::MultibandSaturator saturator;
    saturator.attach (nullptr);

    for (auto* id : { s::lowWet, s::midWet, s::highWet, s::satMix, s::b })
        saturator.parameterChanged (id, 1.0f);

    for (auto* id : { s::lowDry, s::midDry, s::highDry, s::lowPreAsymmetry, s::midPreAsymmetry, s::highPreAsymmetry })
        saturator.parameterChanged (id, 0.0f);

    saturator.parameterChanged (s::lowMidSplit, 333.0f);
    saturator.parameterChanged (s::midHighSplit, 4000.0f);
    saturator.parameterChanged (s::midSaturation, 12.0f);
    saturator.parameterChanged (s::wsMix, (float) state.range (3) * 0.01f);
    saturator.parameterChanged (s::enabled, 1.0f);
    saturator.setOversamplingFactor ((int) state.range (1));
    saturator.setAntiAliasing (state.range (2) != 0);
    saturator.prepare (sampleRate, blockSize, 2);
    run (state, saturator);
}
BENCHMARK (BM_Saturator)
    ->ArgNames ({ "block", "factor", "aa", "ws%" })
    ->Args ({ 128, 0, 1, 50 })->Args ({ 128, 1, 1, 50 })->Args ({ 128, 2, 1, 50 })->Args ({ 128, 3, 1, 50 })->Args ({ 128, 4, 1, 50 })
    ->Args ({ 128, 2, 0, 0 })->Args ({ 512, 2, 1, 50 })->Args ({ 512, 4, 1, 50 })
    ->Args ({ 128, 2, 1, 0 })->Args ({ 128, 4, 1, 0 });   // the processor's default, and its heaviest

static void BM_Cabinet (benchmark::State& state)
{
    namespace c = bo::ids::cabinet;
    const auto blockSize = (int) state.range (0);
    bo::dsp::CabSimulator2 cabinet;
    cabinet.attach (nullptr);
    cabinet.parameterChanged (c::hpCascade, (float) state.range (1));
    cabinet.parameterChanged (c::lpCascade, (float) state.range (1));
    cabinet.parameterChanged (c::enabled, 1.0f);
    cabinet.prepare (sampleRate, blockSize, 2);
    run (state, cabinet);
}
// Argument 1: cascade choice of both slopes (1: 24 dB, 3: 96 dB per octave).
BENCHMARK (BM_Cabinet)->ArgNames ({ "block", "cascade" })->Args ({ 128, 1 })->Args ({ 128, 3 })->Args ({ 512, 3 });

static void BM_HpLpFilter (benchmark::State& state)
{
    namespace f = bo::ids::filter;
    const auto blockSize = (int) state.range (0);
    const juce::String prefix (bo::ids::prefix::flt1);
    bo::dsp::HpLpFilter filter;
    filter.attach (nullptr, prefix);
    filter.parameterChanged (prefix + f::hpfFreq, 80.0f);
    filter.parameterChanged (prefix + f::lpfFreq, 9000.0f);
    filter.parameterChanged (prefix + f::enabled, 1.0f);
    filter.prepare (sampleRate, blockSize, 2);
    run (state, filter);
}
BENCHMARK (BM_HpLpFilter)->Arg (128)->Arg (512);
