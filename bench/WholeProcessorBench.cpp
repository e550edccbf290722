#include "BenchHelpers.h"
#include "core/BoEffectAudioProcessor.h"
#include "blocks/ParameterIds.h"

#include <fstream>
#include <limits>
#include <numeric>
#include <unistd.h>

// The whole processor at 48 kHz stereo with 128-sample blocks in three set-ups: a new instance as
// created, every module switched on at its defaults, and every module at its heaviest settings
// (largest graphic equalisers with both analysers, 16x oversampling, the spectral pitch engine
// with all its voices, long reverb and delay tails ringing in all six comparison slots). Each
// runs on a guitar-like signal and on silence (argument 1). BM_WholeProcessor reports the mean
// share of the deadline, BM_WholeProcessorBlocks the slowest block and the slowest block over the
// median block.

namespace
{
enum Setup
{
    freshInstance = 0,
    allModulesDefault = 1,
    allModulesHeaviest = 2
};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

void setPlain (BoEffectAudioProcessor& p, const juce::String& id, float plain)
{
    if (auto* param = p.getParameters().getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

void setNormalised (BoEffectAudioProcessor& p, const juce::String& id, float normalised)
{
    if (auto* param = p.getParameters().getParameter (id))
        param->setValueNotifyingHost (normalised);
}

/** The on/off switches of the effect modules, in layout order (not the test sources' and not
        the tuner's, which mutes the output). */
juce::StringArray moduleSwitches (BoEffectAudioProcessor& p)
{
    juce::StringArray switches;

    for (auto* param : p.getParameters().processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
        {
            const auto& id = ranged->getParameterID();

            if (id.endsWith ("Enabled") && ! id.startsWith ("test") && id != bo::ids::tunerEnabled)
                switches.add (id);
        }

    return switches;
}

void switchEveryModuleOn (BoEffectAudioProcessor& p)
{
    for (const auto& id : moduleSwitches (p))
        setNormalised (p, id, 1.0f);
}

constexpr double doubleRate = 2.0 * sampleRate;

/** One second of the test signal at 48 or 96 kHz, made once: its partials complete whole
        cycles in a second, so it repeats without a seam. The timed loops copy blocks from it, so
        that the figures hold the processor's work and not the sines that make its input. */
const juce::AudioBuffer<float>& testSource (double rate)
{
    static const auto make = [] (double r) {
        juce::AudioBuffer<float> s (2, (int) r);
        benchutil::fillTestSignal (s, r);
        return s;
    };
    static const auto atBaseRate = make (sampleRate), atDoubleRate = make (doubleRate);

    return rate > sampleRate ? atDoubleRate : atBaseRate;
}

static_assert ((int) sampleRate % blockSize == 0, "blocks tile the one-second source");

/** The block of the test signal that starts offset samples in. */
void copyTestBlock (juce::AudioBuffer<float>& block, int offset, double rate = sampleRate)
{
    const auto& source = testSource (rate);
    const auto start = offset % source.getNumSamples();

    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        block.copyFrom (ch, 0, source, ch, start, block.getNumSamples());
}

void runBlocks (BoEffectAudioProcessor& p, juce::AudioBuffer<float>& block, int count, bool pumpMessages,
                double rate = sampleRate)
{
    juce::MidiBuffer midi;

    for (int i = 0; i < count; ++i)
    {
        copyTestBlock (block, i * blockSize, rate);
        p.processBlock (block, midi);

        if (pumpMessages && i % 16 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
}

void applyHeaviestSettings (BoEffectAudioProcessor& p)
{
    namespace ids = bo::ids;

    switchEveryModuleOn (p);

    for (const auto* prefix : { ids::prefix::geq1, ids::prefix::geq2 })
        setNormalised (p, juce::String (prefix) + ids::graphicEQ::bands, 1.0f); // 121 bands

    for (const auto* prefix : { ids::prefix::eq1, ids::prefix::eq2 })
        setNormalised (p, juce::String (prefix) + ids::eqSlot::fftMode, 1.0f); // both analysers

    const juce::String ps (ids::prefix::ps);
    setNormalised (p, ps + ids::pitchShifter::algorithm, 1.0f); // spectral engine

    for (const auto* voice : { ids::pitchShifter::octMinus2, ids::pitchShifter::octMinus1, ids::pitchShifter::octBase,
                               ids::pitchShifter::octPlus1, ids::pitchShifter::octPlus2 })
        setPlain (p, ps + voice, 0.5f);

    setNormalised (p, ids::reverb::roomSize, 1.0f);
    setPlain (p, ids::reverb::mix, 0.5f);
    setNormalised (p, ids::delay::feedback, 0.9f);
    setPlain (p, ids::delay::mix, 0.5f);
}

void makeHeaviest (BoEffectAudioProcessor& p, juce::AudioBuffer<float>& block, double rate)
{
    p.setOversamplingFactor (16);

    // Every slot gets the heaviest settings with the signal running, so each leaves a ringing
    // reverb and delay tail behind when the next one is selected.
    for (const auto* slot : bo::ids::slot::selectSlot)
    {
        setNormalised (p, slot, 1.0f);
        runBlocks (p, block, 60, true, rate);
        applyHeaviestSettings (p);
        runBlocks (p, block, 200, true, rate);
        setNormalised (p, slot, 0.0f);
    }
}
}

namespace
{
/** A prepared processor in one of the set-ups, with its fades and switches settled. */
std::unique_ptr<BoEffectAudioProcessor> makeProcessor (int setup, juce::AudioBuffer<float>& block, double rate = sampleRate)
{
    auto processor = std::make_unique<BoEffectAudioProcessor>();
    benchutil::prepareProcessor (*processor, rate, blockSize);

    if (setup != freshInstance)
        switchEveryModuleOn (*processor);

    if (setup == allModulesHeaviest)
        makeHeaviest (*processor, block, rate);

    runBlocks (*processor, block, 400, true, rate);
    return processor;
}

void fillInput (juce::AudioBuffer<float>& block, bool silence, int offset, double rate = sampleRate)
{
    if (silence)
        block.clear();
    else
        copyTestBlock (block, offset, rate);
}
}

// Mean cost: the share of the deadline that a block takes on average.
static void BM_WholeProcessor (benchmark::State& state)
{
    const auto setup = (int) state.range (0);
    const bool silence = state.range (1) != 0;

    juce::AudioBuffer<float> block (2, blockSize);
    auto processor = makeProcessor (setup, block);
    juce::MidiBuffer midi;
    int offset = 0;

    for (auto _ : state)
    {
        fillInput (block, silence, offset);
        processor->processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        offset += blockSize;
    }

    benchutil::reportDeadlineShare (state, blockSize, sampleRate);
}
BENCHMARK (BM_WholeProcessor)
    ->ArgNames ({ "setup", "silence" })
    ->Args ({ freshInstance, 0 })
    ->Args ({ freshInstance, 1 })
    ->Args ({ allModulesDefault, 0 })
    ->Args ({ allModulesDefault, 1 })
    ->Args ({ allModulesHeaviest, 0 })
    ->Args ({ allModulesHeaviest, 1 })
    ->MinTime (2.0);

// The same at 96 kHz, still in 128-sample blocks (so a block has half the time): every module at
// its defaults and at its heaviest settings, on signal. "deadline%" is the share of real time, so
// twice the 48 kHz figure is what twice the samples cost at the same price per sample.
static void BM_WholeProcessorAt96k (benchmark::State& state)
{
    const auto setup = (int) state.range (0);
    juce::AudioBuffer<float> block (2, blockSize);
    auto processor = makeProcessor (setup, block, doubleRate);
    juce::MidiBuffer midi;
    int offset = 0;

    for (auto _ : state)
    {
        fillInput (block, false, offset, doubleRate);
        processor->processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        offset += blockSize;
    }

    benchutil::reportDeadlineShare (state, blockSize, doubleRate);
}
BENCHMARK (BM_WholeProcessorAt96k)
    ->ArgNames ({ "setup" })
    ->Arg (allModulesDefault)
    ->Arg (allModulesHeaviest)
    ->MinTime (2.0);

// Block-to-block cost: the slowest block against the deadline and against the median block.
// A single timing of a block also catches whatever the machine did meanwhile (timer and device
// interrupts, another process, a virtual machine's host): even a loop of fixed arithmetic shows
// blocks 20 to 100 times its median here. So the same input runs through several identical
// instances one after another, and each block counts with the fastest of its timings: the
// machine's interruptions land on different blocks in each run and drop out, while the work the
// processor itself does on some blocks (an FFT every few blocks, a spectral burst per interval)
// is in every run and stays. "worst%" and "worst/median" are those figures; "rawWorst%" is the
// slowest single timing, interruptions included; "mean%" is the mean of the fastest timings, a
// mean cost that a loaded machine disturbs much less than BM_WholeProcessor's. Argument 2: 1 runs
// at 96 kHz (still 128-sample blocks, so every share is of a deadline half as long).
static void BM_WholeProcessorBlocks (benchmark::State& state)
{
    const auto setup = (int) state.range (0);
    const bool silence = state.range (1) != 0;
    const auto rate = state.range (2) != 0 ? doubleRate : sampleRate;
    constexpr int runs = 5, blocks = 3000;

    std::vector<double> fastest ((size_t) blocks, std::numeric_limits<double>::max());
    double rawWorst = 0.0;
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        for (int run = 0; run < runs; ++run)
        {
            juce::AudioBuffer<float> block (2, blockSize);
            auto processor = makeProcessor (setup, block, rate);

            for (int i = 0; i < blocks; ++i)
            {
                fillInput (block, silence, i * blockSize, rate);

                const auto began = std::chrono::steady_clock::now();
                processor->processBlock (block, midi);
                const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();

                benchmark::DoNotOptimize (block.getReadPointer (0));
                fastest[(size_t) i] = std::min (fastest[(size_t) i], seconds);
                rawWorst = std::max (rawWorst, seconds);
            }
        }
    }

    auto sorted = fastest;
    std::sort (sorted.begin(), sorted.end());
    const auto median = sorted[sorted.size() / 2];
    const auto mean = std::accumulate (sorted.begin(), sorted.end(), 0.0) / (double) sorted.size();
    const auto deadline = blockSize / rate;

    state.counters["median%"] = 100.0 * median / deadline;
    state.counters["mean%"] = 100.0 * mean / deadline;
    state.counters["worst%"] = 100.0 * sorted.back() / deadline;
    state.counters["worst/median"] = median > 0.0 ? sorted.back() / median : 0.0;
    state.counters["rawWorst%"] = 100.0 * rawWorst / deadline;
}
BENCHMARK (BM_WholeProcessorBlocks)
    ->ArgNames ({ "setup", "silence", "at96k" })
    ->Args ({ freshInstance, 0, 0 })
    ->Args ({ freshInstance, 1, 0 })
    ->Args ({ allModulesDefault, 0, 0 })
    ->Args ({ allModulesDefault, 1, 0 })
    ->Args ({ allModulesHeaviest, 0, 0 })
    ->Args ({ allModulesHeaviest, 1, 0 })
    ->Args ({ allModulesDefault, 0, 1 })
    ->Args ({ allModulesHeaviest, 0, 1 })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

// Resident memory that one prepared, idle instance adds at 48 kHz (nothing recorded or loaded).
static void BM_IdleInstanceResidentMemory (benchmark::State& state)
{
    const auto residentBytes = [] {
        std::ifstream statm ("/proc/self/statm");
        long pages = 0, resident = 0;
        statm >> pages >> resident;
        return (double) resident * (double) sysconf (_SC_PAGESIZE);
    };

    double added = 0.0;

    for (auto _ : state)
    {
        const auto before = residentBytes();
        auto processor = std::make_unique<BoEffectAudioProcessor>();
        benchutil::prepareProcessor (*processor, sampleRate, 512);
        added = residentBytes() - before;
        benchmark::DoNotOptimize (processor.get());
    }

    state.counters["residentMB"] = added / (1024.0 * 1024.0);
}
BENCHMARK (BM_IdleInstanceResidentMemory)->Iterations (1);

// One module switched on at its defaults, all others as created: where the cost of the chain goes.
// Arguments: index of the module's switch among the "...Enabled" parameters, and 1 to run at
// 96 kHz (still 128-sample blocks; "deadline%" is the share of real time, so a module whose cost
// per sample does not depend on the rate shows twice its 48 kHz figure).
static void BM_SingleModule (benchmark::State& state)
{
    const auto rate = state.range (1) != 0 ? doubleRate : sampleRate;
    BoEffectAudioProcessor processor;
    benchutil::prepareProcessor (processor, rate, blockSize);

    const auto switches = moduleSwitches (processor);
    const auto index = (int) state.range (0);

    if (index >= switches.size())
    {
        state.SkipWithError ("no such module");
        return;
    }

    setNormalised (processor, switches[index], 1.0f);
    state.SetLabel (switches[index].toStdString());

    juce::AudioBuffer<float> block (2, blockSize);
    runBlocks (processor, block, 400, true, rate);
    juce::MidiBuffer midi;
    int offset = 0;

    for (auto _ : state)
    {
        fillInput (block, false, offset, rate);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        offset += blockSize;
    }

    benchutil::reportDeadlineShare (state, blockSize, rate);
}
BENCHMARK (BM_SingleModule)->ArgNames ({ "module", "at96k" })->ArgsProduct ({ benchmark::CreateDenseRange (0, 19, 1), { 0, 1 } });
