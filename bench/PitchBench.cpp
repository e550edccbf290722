/*
 * Times the pitch shifter by itself inside a fully prepared processor, once per Setup and block
 * size. Each benchmark passes its Setup to runPitchShifter, which sets the parameters, prepares
 * again, fetches the shifter from the effect chain and calls it directly, so the other effects'
 * processing stays out of the figures. One source buffer and one running offset feed both the
 * warm-up and the timed loop. Only the processStereo call lies between the two clock readings.
 */
#include "BenchHelpers.h"
#include "core/BoEffectAudioProcessor.h"
#include "blocks/ParameterIds.h"

#include <ctime>

namespace
{
    namespace ps = bo::ids::pitchShifter;

    // Takes the value in the parameter's own units and normalises it for the host call, so 7
    // semitones is passed as 7.0f. An id the tree doesn't know is skipped silently, and the
    // benchmark then runs with that setting unchanged.
    void set (BoEffectAudioProcessor& p, const char* suffix, float plain)
    {
        if (auto* param = p.getParameters().getParameter (juce::String (bo::ids::prefix::ps) + suffix))
            param->setValueNotifyingHost (param->convertTo0to1 (plain));
    }

    /** CPU time of this thread: a block's own cost, without the time other processes on a busy
        machine take from it. */
    double threadSeconds() noexcept
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    }

    enum class Setup { octaverAllVoices, spectralDefault, spectralAllVoices, spectralAllVoicesSplit };

    /** The pitch shifter alone at 48 kHz: mean and worst block time (thread CPU time) against the
        block's real-time deadline. The spectral engine does its heavy work once per interval
        (1440 samples at the default settings), so the worst block is the one that matters. */
    void runPitchShifter (benchmark::State& state, Setup setup)
    {
        const auto blockSize = (int) state.range (0);
        constexpr double sampleRate = 48000.0;

        BoEffectAudioProcessor processor;
        benchutil::prepareProcessor (processor, sampleRate, blockSize);

        set (processor, ps::enabled, 1.0f);
        set (processor, ps::semitones, 7.0f);

        if (setup == Setup::octaverAllVoices)
        {
            set (processor, ps::algorithm, 0.0f);
        }
        else
        {
            set (processor, ps::algorithm, 1.0f);

            if (setup == Setup::spectralAllVoicesSplit)
                set (processor, ps::signalsmithSplitComputation, 1.0f);
        }

        // spectralDefault keeps the voice levels the processor starts with; the other three setups
        // raise all five.
        if (setup != Setup::spectralDefault)
            for (auto* voice : { ps::octMinus2, ps::octMinus1, ps::octBase, ps::octPlus1, ps::octPlus2 })
                set (processor, voice, 0.7f);

        // Comes after the parameter changes, so preparation runs with the chosen algorithm and
        // voices already set.
        processor.prepareToPlay (sampleRate, blockSize);
        auto& shifter = processor.getEffectChain().getPitchShifter();

        juce::AudioBuffer<float> source (2, 48000 * 4), block (2, blockSize);
        benchutil::fillTestSignal (source, sampleRate);
        int offset = 0;

        // Warm up (first touches of the buffers, the first spectral blocks) before timing.
        for (int k = 0; k < 48000 / blockSize; ++k)
        {
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, source, ch, offset, blockSize);

            shifter.processStereo (block.getWritePointer (0), block.getWritePointer (1), blockSize);
            // Needs no wrap: the warm-up advances at most 48000 samples into a source of 192000.
            offset += blockSize;
        }

        double worst = 0.0, total = 0.0;
        std::int64_t blocks = 0;

        for (auto _ : state)
        {
            // processStereo overwrites the block, so fresh input is copied in each time, before
            // the clock starts.
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, source, ch, offset, blockSize);

            const auto start = threadSeconds();
            shifter.processStereo (block.getWritePointer (0), block.getWritePointer (1), blockSize);
            const auto seconds = threadSeconds() - start;

            benchmark::DoNotOptimize (block.getReadPointer (0));
            // With 64-sample blocks, 1440 samples span 22.5 blocks, so a mean alone would hide a
            // single heavy one.
            worst = std::max (worst, seconds);
            total += seconds;
            ++blocks;
            // Keeps a whole block readable: at 128 samples the last offset is 191872, ending
            // exactly at 192000, and the next wraps to 127.
            offset = (offset + blockSize) % (source.getNumSamples() - blockSize + 1);
        }

        // In seconds: 128 samples at 48 kHz give about 2667 microseconds, so a worst block of 1000
        // reads as 37.5%.
        const auto deadline = blockSize / sampleRate;
        state.counters["mean_us"] = total / (double) std::max<std::int64_t> (1, blocks) * 1.0e6;
        state.counters["worst_us"] = worst * 1.0e6;
        state.counters["deadline_us"] = deadline * 1.0e6;
        state.counters["worst%"] = worst / deadline * 100.0;
        benchutil::reportDeadlineShare (state, blockSize, sampleRate);
    }
}

static void BM_PitchOctaverAllVoices (benchmark::State& s)       { runPitchShifter (s, Setup::octaverAllVoices); }
static void BM_PitchSpectralDefault (benchmark::State& s)        { runPitchShifter (s, Setup::spectralDefault); }
static void BM_PitchSpectralAllVoices (benchmark::State& s)      { runPitchShifter (s, Setup::spectralAllVoices); }
static void BM_PitchSpectralAllVoicesSplit (benchmark::State& s) { runPitchShifter (s, Setup::spectralAllVoicesSplit); }

BENCHMARK (BM_PitchOctaverAllVoices)->Arg (64)->Arg (128)->Arg (256);
BENCHMARK (BM_PitchSpectralDefault)->Arg (64)->Arg (128)->Arg (256);
BENCHMARK (BM_PitchSpectralAllVoices)->Arg (64)->Arg (128)->Arg (256);
BENCHMARK (BM_PitchSpectralAllVoicesSplit)->Arg (64)->Arg (128)->Arg (256);
