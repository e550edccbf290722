#include "TestHelpers.h"
#include "blocks/ParameterIds.h"

#include <gtest/gtest.h>

using namespace testutil;

namespace
{

constexpr double fs = 48000.0;

juce::AudioBuffer<float> stereo (const std::vector<float>& x)
{
    juce::AudioBuffer<float> b (2, (int) x.size());

    for (int ch = 0; ch < 2; ++ch)
        b.copyFrom (ch, 0, x.data(), (int) x.size());

    return b;
}

/** A guitar-like test signal: a few harmonics of 110 Hz at a moderate level. */
std::vector<float> chord (int n)
{
    std::vector<float> x ((size_t) n, 0.0f);

    for (const auto [f, a] : { std::pair { 110.0, 0.3f }, { 220.0, 0.15f }, { 330.0, 0.1f }, { 1250.0, 0.05f } })
    {
        const auto s = sine (f, fs, n, a);

        for (size_t i = 0; i < x.size(); ++i)
            x[i] += s[i];
    }

    return x;
}

/** Switches on the two filters, the saturator and the cabinet; the saturator driven with both
    paths, or at its defaults (nearly linear for quiet signals). */
void switchOnToneSection (juce::AudioProcessorValueTreeState& tree, bool driven = true)
{
    namespace s = bo::ids::saturator;
    const juce::String flt1 (bo::ids::prefix::flt1), flt2 (bo::ids::prefix::flt2);
    setParam (tree, flt1 + bo::ids::filter::enabled, 1.0f);
    setParam (tree, flt1 + bo::ids::filter::hpfFreq, 80.0f);
    setParam (tree, flt2 + bo::ids::filter::enabled, 1.0f);
    setParam (tree, flt2 + bo::ids::filter::lpfFreq, 9000.0f);
    setParam (tree, s::enabled, 1.0f);
    setParam (tree, bo::ids::cabinet::enabled, 1.0f);

    if (driven)
    {
        setParam (tree, s::midSaturation, 12.0f);
        setParam (tree, s::wsMix, 0.5f);
        setParam (tree, s::lowDry, 0.3f);
    }
}

} // namespace

// One NaN or infinite input sample must not leave a filter, the saturator or the cabinet silent
// or non-finite: each is given a block with such samples and must sound as before once the
// disturbance has rung out, in every oversampling setting of the saturator.
TEST (ToneSection, EachEffectRecoversFromNonFiniteInput)
{
    enum Effect { filter1, saturator, filter2, cabinet };

    for (const int factor : { 0, 2 })
    {
        for (const auto effect : { filter1, saturator, filter2, cabinet })
        {
            SCOPED_TRACE (juce::String ("effect ") + juce::String ((int) effect) + ", factor " + juce::String (factor));
            std::unique_ptr<BoEffectAudioProcessor> runs[2];
            const int n = 48000;
            juce::AudioBuffer<float> outputs[2];

            for (int k = 0; k < 2; ++k)
            {
                runs[k] = makeProcessor (fs, 512);
                runs[k]->setOversamplingFactor (factor);
                switchOnToneSection (runs[k]->getParameters());
                auto& chain = runs[k]->getEffectChain();
                chain.prepare (fs, 512);

                auto input = chord (n);

                if (k == 1)
                {
                    input[5000] = std::numeric_limits<float>::quiet_NaN();
                    input[5001] = std::numeric_limits<float>::infinity();
                    input[5300] = -std::numeric_limits<float>::infinity();
                }

                outputs[k] = stereo (input);

                // The effect on its own, block by block.
                for (int start = 0; start < n; start += 512)
                {
                    auto* l = outputs[k].getWritePointer (0, start);
                    auto* r = outputs[k].getWritePointer (1, start);
                    const auto count = std::min (512, n - start);

                    switch (effect)
                    {
                        case filter1:   chain.getFilter1().processStereo (l, r, count); break;
                        case saturator: chain.getSaturator().processStereo (l, r, count); break;
                        case filter2:   chain.getFilter2().processStereo (l, r, count); break;
                        case cabinet:   chain.getCabinet().processStereo (l, r, count); break;
                    }
                }
            }

            // From the block after the disturbance on, everything is finite; after a short
            // ring-out the output is the undisturbed one, up to the rounding noise of the
            // low-frequency filters, whose float states never return to the same bits.
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto* disturbed = outputs[1].getReadPointer (ch);
                const auto* clean = outputs[0].getReadPointer (ch);

                for (int i = 5632; i < n; ++i)
                    ASSERT_TRUE (std::isfinite (disturbed[i])) << "channel " << ch << " sample " << i;

                EXPECT_GT (rms (disturbed + 24000, 24000), 0.5f * rms (clean + 24000, 24000)) << "went silent";

                for (int i = 24000; i < n; ++i)
                    ASSERT_NEAR (disturbed[i], clean[i], 2.0e-3f) << "channel " << ch << " sample " << i;
            }
        }
    }
}

// The latency the processor reports is the true delay through the tone section for every
// oversampling factor, with the saturator off (the input comes out late by exactly that) and on
// (a quiet signal's output lines up with the factor-0 output shifted by that). Anti-aliasing is
// off here: at the base rate its averaging of neighbouring samples adds half a sample.
TEST (ToneSection, ProcessorReportsTheTrueDelayForEveryFactor)
{
    const int n = 16384;
    auto input = chord (n);

    for (auto& v : input)
        v *= 0.1f;

    auto reference = makeProcessor (fs, 512);
    reference->setOversamplingFactor (0);
    reference->setAntiAliasingEnabled (false);
    switchOnToneSection (reference->getParameters(), false);
    auto referenceOut = stereo (input);
    processInBlocks (*reference, referenceOut, 512);

    // Other effects may delay the signal by a constant amount; the saturator adds its part.
    const auto baseLatency = reference->getLatencySamples();

    for (int factor = 1; factor <= 4; ++factor)
    {
        SCOPED_TRACE (juce::String ("factor ") + juce::String (factor));

        // Off: an impulse comes out at the reported latency.
        auto off = makeProcessor (fs, 512);
        off->setOversamplingFactor (factor);
        const auto latency = off->getLatencySamples();
        EXPECT_GT (latency, baseLatency);
        juce::AudioBuffer<float> impulse (2, 1024);
        impulse.clear();
        impulse.setSample (0, 0, 0.5f);
        impulse.setSample (1, 0, 0.5f);
        processInBlocks (*off, impulse, 512);
        EXPECT_FLOAT_EQ (impulse.getSample (0, latency), 0.5f);
        EXPECT_FLOAT_EQ (impulse.getSample (1, latency), 0.5f);

        // On.
        auto on = makeProcessor (fs, 512);
        on->setOversamplingFactor (factor);
        on->setAntiAliasingEnabled (false);
        switchOnToneSection (on->getParameters(), false);
        EXPECT_EQ (on->getLatencySamples(), latency);
        auto out = stereo (input);
        processInBlocks (*on, out, 512);

        int bestShift = -1;
        double bestError = 1.0e9;

        for (int shift = 0; shift < 32; ++shift)
        {
            double error = 0.0;

            for (int i = 4096; i < n; ++i)
                error += std::abs ((double) out.getSample (0, i) - referenceOut.getSample (0, i - shift));

            if (error < bestError)
            {
                bestError = error;
                bestShift = shift;
            }
        }

        EXPECT_EQ (bestShift, latency - baseLatency);
    }
}
