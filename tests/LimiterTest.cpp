#include "DynamicsTestHelpers.h"
#include "blocks/ParameterIds.h"
#include "dsp/Limiter.h"

#include <gtest/gtest.h>

using namespace testutil;
using namespace dyntest;
namespace lid = bo::ids::limiter;

namespace
{

constexpr double fs = 48000.0;

std::unique_ptr<BoEffectAudioProcessor> limiterWith (float threshold, float attack, float release, float makeup,
                                                    int channels = 2, double sampleRate = fs, int blockSize = 512)
{
    return makeProcessorWith ({ { lid::threshold, threshold }, { lid::attack, attack }, { lid::release, release },
                                { lid::makeup, makeup } },
                              sampleRate, blockSize, channels);
}

/** Guitar at full scale with full-scale single-sample clicks of both signs and a full-scale
    square burst: the hardest transients a limiter meets. */
std::vector<float> fullScaleTransients()
{
    auto s = guitar ("clean-riff.wav", 1.0f, 2 * 48000);

    if (s.empty())
        return s;

    for (size_t i = 5000; i < s.size(); i += 9001)
        s[i] = (i / 9001) % 2 == 0 ? 1.0f : -1.0f;

    for (size_t i = 60000; i < 62000; ++i)
        s[i] = (i / 37) % 2 == 0 ? 1.0f : -1.0f;

    return s;
}

} // namespace

// Whatever the attack, the output never goes above the threshold times the make-up gain, and
// the limited signal is not simply turned down far below it.
TEST (Limiter, CeilingHoldsOnFullScaleTransients)
{
    const auto input = fullScaleTransients();
    ASSERT_FALSE (input.empty());

    struct Case { float threshold, attack, makeup; int channels; };
    const Case cases[] = {
        { -1.0f, 0.5f, 0.0f, 2 },   // a new instance's settings
        { -6.0f, 0.5f, 0.0f, 2 },
        { -6.0f, 10.0f, 0.0f, 2 },  // slowest attack: the look-ahead alone cannot catch a click
        { -12.0f, 0.1f, 6.0f, 2 },
        { -6.0f, 10.0f, 0.0f, 1 },
    };

    for (const auto& c : cases)
    {
        auto p = limiterWith (c.threshold, c.attack, 100.0f, c.makeup, c.channels);
        auto b = onAllChannels (input, c.channels);
        processInBlocks (*p, b, 512);

        const auto ceiling = std::pow (10.0f, c.threshold / 20.0f) * std::pow (10.0f, c.makeup / 20.0f);
        const auto out = b.getMagnitude (0, b.getNumSamples());
        EXPECT_LE (out, ceiling * 1.00001f) << "threshold " << c.threshold << " attack " << c.attack << " makeup " << c.makeup
                                            << " " << c.channels << " ch";
        EXPECT_GT (out, ceiling * 0.9f);
    }
}

// The signal leaves the limiter 1.5 ms late (int (1.5 ms x rate) samples), on or off, and the
// processor reports exactly that delay. The gain starts falling when a step enters the limiter,
// before the step is heard.
TEST (Limiter, LookAheadDelayIsTheReportedLatency)
{
    struct Case { double rate; int expected; bool enabled; };
    const Case cases[] = { { 48000.0, 72, true }, { 44100.0, 66, true }, { 192000.0, 288, true }, { 48000.0, 72, false } };

    for (const auto& c : cases)
    {
        auto p = makeProcessorWith ({ { lid::enabled, c.enabled ? 1.0f : 0.0f } }, c.rate, 512);
        EXPECT_EQ (p->getLatencySamples(), c.expected) << c.rate << " Hz";

        juce::AudioBuffer<float> b (2, 2048);
        b.clear();
        b.setSample (0, 100, 0.25f);
        b.setSample (1, 100, -0.25f);
        processInBlocks (*p, b, 512);

        EXPECT_EQ (firstSound (b.getReadPointer (0), 2048), 100 + c.expected) << c.rate << " Hz";
        EXPECT_FLOAT_EQ (b.getSample (0, 100 + c.expected), 0.25f);
        EXPECT_FLOAT_EQ (b.getSample (1, 100 + c.expected), -0.25f);
        EXPECT_FLOAT_EQ (b.getMagnitude (0, 2048), 0.25f) << "not a clean delay";
    }

    // A quiet level, then a full-scale step into a -6 dB threshold at sample 1000.
    auto p = limiterWith (-6.0f, 0.5f, 100.0f, 0.0f);
    const auto in = step (4096, 1000, 0.1f, 1.0f);
    auto b = onAllChannels (in, 2);
    processInBlocks (*p, b, 512);
    const auto lookAhead = p->getLatencySamples();

    ASSERT_EQ (lookAhead, 72);
    EXPECT_FLOAT_EQ (b.getSample (0, 999), 0.1f) << "the gain fell before the step came in";
    EXPECT_LT (b.getSample (0, 1000), 0.1f) << "the gain did not start falling when the step came in";
    EXPECT_LT (b.getSample (0, 1000 + lookAhead - 1), 0.1f * 0.6f) << "the gain did not fall ahead of the step";
    EXPECT_LE (b.getSample (0, 1000 + lookAhead), 0.5012f);
}

// After a loud passage the gain recovers at the release time: the time to win back 90 % of the
// reduction scales with the release setting and is not instant.
TEST (Limiter, ReleaseRecoversAtTheReleaseTime)
{
    const float releases[] = { 25.0f, 100.0f, 400.0f };
    float recovery[3] {};

    for (int r = 0; r < 3; ++r)
    {
        auto p = limiterWith (-12.0f, 0.5f, releases[r], 0.0f);
        constexpr int loudEnd = 24000;
        const auto in = step (loudEnd + 4 * 48000, loudEnd, 1.0f, 0.05f);
        auto b = onAllChannels (in, 2);
        processInBlocks (*p, b, 1024);
        const auto latency = p->getLatencySamples();

        const auto gainAt = [&] (int i) { return b.getSample (0, i + latency) / in[(size_t) i]; };
        const auto held = gainAt (loudEnd - 1);
        EXPECT_NEAR (held, std::pow (10.0f, -12.0f / 20.0f), 1.0e-3f) << "gain while loud";

        int k = loudEnd;

        while (k + latency < b.getNumSamples() && gainAt (k) < held + 0.9f * (1.0f - held))
            ++k;

        recovery[r] = (float) (k - loudEnd) / (float) fs * 1000.0f;
        EXPECT_GT (recovery[r], releases[r]) << "release " << releases[r] << " ms recovered too fast";
        EXPECT_LT (recovery[r], releases[r] * 10.0f) << "release " << releases[r] << " ms recovered too slowly";
    }

    EXPECT_NEAR (recovery[1] / recovery[0], 4.0f, 0.2f);
    EXPECT_NEAR (recovery[2] / recovery[1], 4.0f, 0.2f);
}
