#pragma once

#include <algorithm>
#include <chrono>

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <random>

/** Shared pieces of the benchmarks: a block of guitar-like test signal and the deadline counter. */
namespace benchutil
{

/** Fills a buffer with a decaying plucked-string-like signal plus a little noise. */
inline void fillTestSignal (juce::AudioBuffer<float>& buffer, double sampleRate, int offset = 0)
{
    std::minstd_rand rng (1234u + (unsigned) offset);
    std::uniform_real_distribution<float> noise (-0.01f, 0.01f);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto t = (double) (i + offset) / sampleRate;
            buffer.setSample (ch, i, (float) (0.4 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t)
                                              + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                                              + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 330.0 * t)) + noise (rng));
        }
}

/** Adds the share of the real-time deadline that one block used, as a counter named "deadline%".
    It is a rate counter, so the console prints it with a time unit: "3.5s" reads 3.5 %, "9.6ms"
    reads 0.0096 %. */
inline void reportDeadlineShare (benchmark::State& state, int blockSize, double sampleRate)
{
    const auto blockSeconds = blockSize / sampleRate;
    state.counters["deadline%"] = benchmark::Counter ((double) state.iterations() * blockSeconds / 100.0,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** Times each block of a benchmark loop and reports the slowest one as a share of the block's
    deadline, as the counter "worst%":

        benchutil::WorstBlock worst;
        for (auto _ : state) { auto t = worst.start(); process(); worst.stop (t); }
        worst.report (state, blockSize, sampleRate);
*/
class WorstBlock
{
public:
    using Clock = std::chrono::steady_clock;

    Clock::time_point start() const noexcept { return Clock::now(); }

    void stop (Clock::time_point began) noexcept
    {
        worstSeconds = std::max (worstSeconds, std::chrono::duration<double> (Clock::now() - began).count());
    }

    void report (benchmark::State& state, int blockSize, double sampleRate) const
    {
        state.counters["worst%"] = 100.0 * worstSeconds / (blockSize / sampleRate);
    }

private:
    double worstSeconds = 0.0;
};
/** The shared benchmark loop: per iteration one stereo block of the test signal, taken in turn
    from a source of sourceSamples (0: 64 blocks), goes through process (block), timed as a whole
    and, with a WorstBlock, each on its own; then the deadline share (and the worst block). */
template <typename Process>
void forEachBlock (benchmark::State& state, int blockSize, double sampleRate, Process&& process,
                   WorstBlock* worst = nullptr, int sourceSamples = 0)
{
    juce::AudioBuffer<float> source (2, sourceSamples > 0 ? sourceSamples : blockSize * 64), block (2, blockSize);
    fillTestSignal (source, sampleRate);
    int offset = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, source, ch, offset, blockSize);

        if (worst != nullptr)
        {
            const auto began = worst->start();
            process (block);
            worst->stop (began);
        }
        else
        {
            process (block);
        }

        benchmark::DoNotOptimize (block.getReadPointer (0));
        offset = (offset + blockSize) % (source.getNumSamples() - blockSize + 1);
    }

    reportDeadlineShare (state, blockSize, sampleRate);

    if (worst != nullptr)
        worst->report (state, blockSize, sampleRate);
}

/** Runs one effect's processStereo on blocks of state.range (0) samples of the test signal and
    reports the deadline share. */
template <typename Effect>
void runStereoEffect (benchmark::State& state, Effect& effect, double sampleRate)
{
    const auto blockSize = (int) state.range (0);
    forEachBlock (state, blockSize, sampleRate, [&] (juce::AudioBuffer<float>& block)
                  { effect.processStereo (block.getWritePointer (0), block.getWritePointer (1), blockSize); });
}

/** Tells a processor the rate and block size, as a host does, and prepares it. */
inline void prepareProcessor (juce::AudioProcessor& processor, double sampleRate, int blockSize)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

/** The benchmark loop of a whole prepared processor: one stereo block of the test signal per
    iteration, then the deadline share (and, with a WorstBlock, the worst block). */
inline void processBlocks (benchmark::State& state, juce::AudioProcessor& processor, int blockSize, double sampleRate,
                           WorstBlock* worst = nullptr, int sourceSamples = 0)
{
    juce::MidiBuffer midi;
    forEachBlock (state, blockSize, sampleRate, [&] (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); },
                  worst, sourceSamples);
}

} // namespace benchutil
