/*
 * Runs the same generated signal through two oversampling paths in lockstep and demands equal
 * floats after every block. The reference path handles a whole block at once in separate channel
 * buffers, while the lane path handles interleaved frames in chunks of at most maxChunk samples.
 * Both carry filter state from block to block, so each block and the reset must reach both at the
 * same point in the signal. Within a chunk the order is up, shape, down; endBlock follows once the
 * whole block is through.
 */
#include "dsp/LaneOversampler.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>
#include <random>

using bo::dsp::LaneOversampler;

// Each lane of the lane oversampler is a channel of the framework's oversampler (polyphase IIR,
// maximum quality, whole-number latency), bit for bit: six different signals go up, through a
// nonlinearity at the high rate and down again in blocks of changing sizes, at every factor, and
// after a reset in the middle.
TEST (LaneOversampler, EveryLaneIsTheFrameworkOversamplerBitForBit)
{
    // maxBlock must be no smaller than the largest entry of blockSizes, because the input buffer
    // and the reference oversamplers are sized by it.
    constexpr int lanes = 6, maxBlock = 200;
    const int blockSizes[] = { 128, 200, 1, 37, 16, 17, 100 };
    // The squared term makes the curve asymmetric: 1 gives 0.6 but -1 gives -0.4.
    const auto shape = [] (float x) { return x / (1.0f + std::abs (x)) + 0.1f * x * x; };

    for (int factor = 1; factor <= 4; ++factor)
    {
        // The factor is an exponent: 1 to 4 mean 2, 4, 8 and 16 times the rate.
        SCOPED_TRACE ("factor " + std::to_string (factor));

        // The framework's: one two-channel oversampler per pair of lanes, as the saturator had.
        std::vector<std::unique_ptr<juce::dsp::Oversampling<float>>> reference;

        for (int k = 0; k < lanes / 2; ++k)
        {
            reference.push_back (std::make_unique<juce::dsp::Oversampling<float>> (2, (size_t) factor, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true));
            reference.back()->initProcessing (maxBlock);
        }

        LaneOversampler lanesOs;
        lanesOs.setFactor (factor);

        std::minstd_rand rng (11u);
        std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
        juce::AudioBuffer<float> input (lanes, maxBlock);
        std::vector<float> chunk ((size_t) (LaneOversampler::maxChunk * LaneOversampler::lanes)),
                           high ((size_t) (LaneOversampler::maxChunkUp * LaneOversampler::lanes));
        int position = 0;

        for (int round = 0; round < 6; ++round)
            for (const auto n : blockSizes)
            {
                // The size 1 occurs once in the list, so this happens once per factor, after 3 x
                // 499 + 128 + 200 = 1825 samples.
                if (round == 3 && n == 1)
                {
                    for (auto& os : reference)
                        os->reset();

                    lanesOs.reset();
                }

                for (int l = 0; l < lanes; ++l)
                    for (int i = 0; i < n; ++i)
                        input.setSample (l, i, 0.8f * std::sin (0.01f * (float) (l + 1) * (float) (position + i)) + noise (rng));

                // Framework: up, shape, down, per pair.
                juce::AudioBuffer<float> expected (lanes, n);

                for (int k = 0; k < lanes / 2; ++k)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        expected.copyFrom (ch + 2 * k, 0, input, ch + 2 * k, 0, n);

                    float* pair[] = { expected.getWritePointer (2 * k), expected.getWritePointer (2 * k + 1) };
                    juce::dsp::AudioBlock<float> block (pair, 2, (size_t) n);
                    // The returned block refers to the oversampler's own memory. Shaping it in
                    // place is what hands the result to processSamplesDown, which takes only the
                    // destination.
                    auto up = reference[(size_t) k]->processSamplesUp (block);

                    for (size_t ch = 0; ch < 2; ++ch)
                        for (size_t i = 0; i < up.getNumSamples(); ++i)
                            up.setSample ((int) ch, (int) i, shape (up.getSample ((int) ch, (int) i)));

                    reference[(size_t) k]->processSamplesDown (block);
                }

                // Lanes: the same in chunks.
                for (int start = 0; start < n; start += LaneOversampler::maxChunk)
                {
                    const auto m = std::min (LaneOversampler::maxChunk, n - start);
                    // Frames are LaneOversampler::lanes wide, not the local lanes; clearing keeps
                    // any lane beyond the six silent.
                    std::fill (chunk.begin(), chunk.end(), 0.0f);

                    for (int i = 0; i < m; ++i)
                        for (int l = 0; l < lanes; ++l)
                            chunk[(size_t) (i * LaneOversampler::lanes + l)] = input.getSample (l, start + i);

                    lanesOs.up (chunk.data(), high.data(), m);

                    for (int i = 0; i < (m << factor) * LaneOversampler::lanes; ++i)
                        high[(size_t) i] = shape (high[(size_t) i]);

                    lanesOs.down (high.data(), chunk.data(), m);

                    for (int i = 0; i < m; ++i)
                        for (int l = 0; l < lanes; ++l)
                            ASSERT_EQ (chunk[(size_t) (i * LaneOversampler::lanes + l)], expected.getSample (l, start + i))
                                << "lane " << l << ", sample " << position + start + i;
                }

                // Comes once per block, not per chunk, matching the reference's single up and down
                // call per block.
                lanesOs.endBlock();
                position += n;
            }
    }
}
