#include "BenchHelpers.h"
#include "blocks/ParameterIds.h"
#include "dsp/Compressor.h"
#include "dsp/Limiter.h"
#include "dsp/NoiseGate.h"

// The noise gate, the compressor and the output limiter on their own at 48 kHz stereo, switched
// on, in blocks of the given size. Values reach each effect through its listener, as the
// parameter tree would deliver them.

namespace
{
    constexpr double sampleRate = 48000.0;

    template <typename Effect>
    void run (benchmark::State& state, Effect& effect) { benchutil::runStereoEffect (state, effect, sampleRate); }
}

// Argument 1: threshold above the floor in dB. At 0 dB the test signal keeps nearly every band
// open; at 48 dB nearly every band is below its limit and takes the expansion's power function.
static void BM_NoiseGate (benchmark::State& state)
{
    namespace g = bo::ids::denoise;
    bo::dsp::NoiseGate gate;
    gate.attach (nullptr);
    gate.parameterChanged (g::filterBandThreshold, (float) state.range (1));
    gate.parameterChanged (g::ratio, 3.0f);
    gate.parameterChanged (g::enabled, 1.0f);
    gate.prepare (sampleRate, (int) state.range (0));
    run (state, gate);
}
BENCHMARK (BM_NoiseGate)->Args ({ 128, 0 })->Args ({ 128, 48 })->Args ({ 512, 0 })->Args ({ 512, 48 });

// Argument 1: program release and auto attack off (0) or on (1: the envelope's times move with
// the signal, so its coefficients are recomputed often).
static void BM_Compressor (benchmark::State& state)
{
    namespace c = bo::ids::compressor;
    const juce::String p (bo::ids::prefix::comp);
    bo::dsp::Compressor comp;
    comp.attach (nullptr, p);
    comp.parameterChanged (p + c::threshold, -24.0f);
    comp.parameterChanged (p + c::ratio, 4.0f);
    comp.parameterChanged (p + c::feedforwardBackward, 0.5f);
    comp.parameterChanged (p + c::peakRms, 0.5f);
    comp.parameterChanged (p + c::parallelMix, 0.5f);
    comp.parameterChanged (p + c::programRelease, (float) state.range (1));
    comp.parameterChanged (p + c::autoAttack, (float) state.range (1));
    comp.parameterChanged (p + c::enabled, 1.0f);
    comp.prepare (sampleRate, (int) state.range (0));
    run (state, comp);
}
BENCHMARK (BM_Compressor)->Args ({ 128, 0 })->Args ({ 128, 1 })->Args ({ 512, 0 })->Args ({ 512, 1 });

// Threshold -12 dB so the test signal is limited.
static void BM_Limiter (benchmark::State& state)
{
    namespace l = bo::ids::limiter;
    bo::dsp::Limiter limiter;
    limiter.attach (nullptr);
    limiter.parameterChanged (l::threshold, -12.0f);
    limiter.parameterChanged (l::enabled, 1.0f);
    limiter.prepare (sampleRate, (int) state.range (0));
    run (state, limiter);
}
BENCHMARK (BM_Limiter)->Arg (128)->Arg (512);
