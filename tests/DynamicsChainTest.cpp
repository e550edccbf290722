#include "AllocationCounter.h"
#include "DynamicsTestHelpers.h"
#include "blocks/ParameterIds.h"

#include <gtest/gtest.h>

using namespace testutil;
using namespace dyntest;
namespace lid = bo::ids::limiter;

namespace
{

constexpr double fs = 48000.0;

const juce::String comp1Enabled = juce::String (bo::ids::prefix::comp) + bo::ids::compressor::enabled;
const juce::String comp2Enabled = juce::String (bo::ids::prefix::comp2) + bo::ids::compressor::enabled;

} // namespace

// Reported latency and the true delay of an impulse stay equal while the dynamics effects are
// switched on and off during playback (the limiter's delay does not come and go with it).
TEST (DynamicsChain, LatencyStaysTrueWhileEffectsSwitch)
{
    auto p = makeProcessorWith ({}, fs, 256);
    const auto reported = p->getLatencySamples();
    juce::AudioBuffer<float> b (2, 4096);

    const juce::String switches[] = { lid::enabled, bo::ids::denoise::enabled, comp1Enabled,
                                      comp2Enabled };

    for (const auto& id : switches)
        for (const float on : { 0.0f, 1.0f, 0.0f })
        {
            setParam (p->getParameters(), id, on);

            // Let any fade finish, then send an impulse.
            b.clear();
            processInBlocks (*p, b, 256);
            b.clear();
            b.setSample (0, 300, 0.5f);
            b.setSample (1, 300, 0.5f);
            processInBlocks (*p, b, 256);

            EXPECT_EQ (p->getLatencySamples(), reported) << id << " " << on;
            EXPECT_EQ (firstSound (b.getReadPointer (0), 4096), 300 + reported) << id << " switched to " << on;
        }
}

// processBlock allocates nothing with every dynamics effect running, while the gate learns and
// afterwards, on stereo and mono buses, with blocks up to the prepared size and beyond it.
TEST (DynamicsChain, NothingAllocatesOnTheAudioThread)
{
    for (const int channels : { 2, 1 })
    {
        auto p = makeProcessorWith ({ { bo::ids::denoise::enabled, 1.0f }, { comp1Enabled, 1.0f },
                                      { comp2Enabled, 1.0f },
                                      { juce::String ("comp") + bo::ids::compressor::programRelease, 1.0f },
                                      { juce::String ("comp") + bo::ids::compressor::autoAttack, 1.0f } },
                                    fs, 256, channels);
        const auto signal = sine (220.0, fs, 48000 + 1024, 0.8f);
        auto b = onAllChannels (signal, channels);
        p->getEffectChain().getNoiseGate().startNoiseLearning();

        AllocationCounter counter;
        processInBlocks (*p, b, 256);
        processInBlocks (*p, b, 77);
        processInBlocks (*p, b, 600);
        EXPECT_EQ (counter.count(), 0u) << channels << " ch";
    }
}

// Switching each dynamics effect on and off while a loud low note plays fades over 256 samples:
// no sample-to-sample jump beyond what the note itself and the fade's steps give, on stereo and
// mono buses (a compressor that stopped at once would jump by its whole gain reduction).
TEST (DynamicsChain, SwitchingFadesWithoutClicks)
{
    const juce::String switches[] = { bo::ids::denoise::enabled, comp1Enabled, comp2Enabled, lid::enabled };

    for (const int channels : { 2, 1 })
        for (const auto& id : switches)
        {
            auto p = makeProcessorWith ({ { juce::String (bo::ids::prefix::comp) + bo::ids::compressor::threshold, -40.0f },
                                          { juce::String (bo::ids::prefix::comp2) + bo::ids::compressor::threshold, -40.0f },
                                          { juce::String (bo::ids::prefix::comp) + bo::ids::compressor::parallelMix, 1.0f },
                                          { juce::String (bo::ids::prefix::comp2) + bo::ids::compressor::parallelMix, 1.0f },
                                          { lid::threshold, -20.0f } },
                                        fs, 256, channels);

            // 100 Hz at 0.5: the largest step of the note itself is 0.0065.
            const auto note = sine (100.0, fs, 4 * 4096, 0.5f);
            juce::AudioBuffer<float> out (channels, (int) note.size());
            int start = 0;

            for (const float on : { 1.0f, 0.0f, 1.0f, 0.0f })
            {
                setParam (p->getParameters(), id, on);
                juce::AudioBuffer<float> part (channels, 4096);

                for (int ch = 0; ch < channels; ++ch)
                    part.copyFrom (ch, 0, note.data() + start, 4096);

                processInBlocks (*p, part, 256);

                for (int ch = 0; ch < channels; ++ch)
                    out.copyFrom (ch, start, part, ch, 0, 4096);

                start += 4096;
            }

            const auto latency = p->getLatencySamples();

            for (int ch = 0; ch < channels; ++ch)
                EXPECT_LT (largestStep (out.getReadPointer (ch) + latency + 64, out.getNumSamples() - latency - 64), 0.02f)
                    << id << ", " << channels << " ch: a switch clicks";
        }
}
