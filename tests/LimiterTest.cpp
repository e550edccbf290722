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

namespace
{

/** The limiter's per-sample rule written out plainly, with the framework's interpolating delay
    line for the look-ahead: what the limiter's own, cheaper loop must reproduce. Values are
    held constant, so the block's ramped values are the settings themselves. */
struct ReferenceLimiter
{
    ReferenceLimiter (double rate, int blockSize, float thresholdDb, float attackMs, float releaseMs, float makeupDb)
        : lookAhead (bo::dsp::Limiter::lookAheadFor (rate)),
          t (std::pow (10.0f, thresholdDb / 20.0f)),
          a (std::exp (-1.0f / (attackMs * (float) rate / 1000.0f))),
          r (std::exp (-1.0f / (releaseMs * (float) rate / 1000.0f))),
          m (std::pow (10.0f, makeupDb / 20.0f))
    {
        line.prepare ({ rate, (juce::uint32) blockSize, 2 });
        line.setMaximumDelayInSamples (lookAhead + 1);
        line.setDelay ((float) lookAhead);
        line.reset();
    }

    void process (float* left, float* right, int n)
    {
        auto finite = [] (float x) { return std::isfinite (x) ? x : 0.0f; };

        for (int i = 0; i < n; ++i)
        {
            float* io[] = { left + i, right != nullptr ? right + i : nullptr };
            float undelayed[2] {};

            for (int ch = 0; ch < 2; ++ch)
            {
                if (io[ch] == nullptr)
                    continue;

                undelayed[ch] = finite (*io[ch]);
                *io[ch] = finite (line.popSample (ch));
                line.pushSample (ch, undelayed[ch]);
            }

            const auto x = std::max (std::abs (undelayed[0]), std::abs (undelayed[1]));
            envelope = x > envelope ? x : envelope * r + (1.0f - r) * x;

            if (! (std::isfinite (envelope) && envelope >= 0.0f))
                envelope = 0.0f;

            const auto target = (envelope > t && envelope > 0.0f) ? juce::jlimit (0.0f, 1.0f, t / envelope) : 1.0f;
            gain = target < gain ? (1.0f - a) * target + a * gain : r * gain + (1.0f - r) * target;
            gain = std::isfinite (gain) ? juce::jlimit (0.0f, 1.0f, gain) : 1.0f;

            const auto delayedPeak = right != nullptr ? std::max (std::abs (left[i]), std::abs (right[i])) : std::abs (left[i]);
            const auto applied = delayedPeak * gain > t ? t / delayedPeak : gain;
            left[i] *= applied * m;

            if (right != nullptr)
                right[i] *= applied * m;
        }
    }

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line { 512 };
    int lookAhead;
    float t, a, r, m, envelope = 0.0f, gain = 1.0f;
};

} // namespace

// The limiter's look-ahead ring and its loop give, sample for sample, what the plain rule with
// the framework's delay line gives: across block sizes (also shorter and longer than the
// look-ahead), both layouts, sample rates, and with NaN and infinite samples in the input.
TEST (Limiter, MatchesThePlainRuleSampleForSample)
{
    auto input = fullScaleTransients();
    ASSERT_FALSE (input.empty());
    input.resize (48000);
    input[1000] = std::numeric_limits<float>::quiet_NaN();
    input[1001] = std::numeric_limits<float>::infinity();
    input[20000] = -std::numeric_limits<float>::infinity();

    struct Case { double rate; int channels; float threshold, attack, release, makeup; std::vector<int> blocks; };
    const Case cases[] = {
        { 48000.0, 2, -1.0f, 0.5f, 100.0f, 0.0f, { 128 } },
        { 48000.0, 2, -12.0f, 5.0f, 30.0f, 6.0f, { 512, 17, 1, 300 } },
        { 44100.0, 1, -6.0f, 0.01f, 0.1f, 0.0f, { 64, 65, 66, 67 } },
        { 192000.0, 2, -20.0f, 1.0f, 400.0f, -3.0f, { 1000 } },
    };

    for (const auto& c : cases)
    {
        const auto maxBlock = *std::max_element (c.blocks.begin(), c.blocks.end());
        bo::dsp::Limiter limiter;

        for (const auto& [id, value] : { std::pair { lid::threshold, c.threshold }, { lid::attack, c.attack },
                                         { lid::release, c.release }, { lid::makeup, c.makeup }, { lid::enabled, 1.0f } })
            limiter.parameterChanged (id, value);

        limiter.prepare (c.rate, maxBlock);
        ReferenceLimiter reference (c.rate, maxBlock, c.threshold, c.attack, c.release, c.makeup);

        auto actual = onAllChannels (input, c.channels);
        auto expected = onAllChannels (input, c.channels);

        for (int start = 0, k = 0; start < (int) input.size(); ++k)
        {
            const auto n = std::min (c.blocks[(size_t) k % c.blocks.size()], (int) input.size() - start);
            if (c.channels > 1)
                limiter.processStereo (actual.getWritePointer (0, start), actual.getWritePointer (1, start), n);
            else
                limiter.processMono (actual.getWritePointer (0, start), n);

            reference.process (expected.getWritePointer (0, start), c.channels > 1 ? expected.getWritePointer (1, start) : nullptr, n);
            start += n;
        }

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < (int) input.size(); ++i)
                ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i))
                    << c.rate << " Hz, " << c.channels << " ch, threshold " << c.threshold << ": channel " << ch << " sample " << i;
    }
}
