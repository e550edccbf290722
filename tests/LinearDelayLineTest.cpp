#include "dsp/LinearDelayLine.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <random>

using bo::dsp::LinearDelayLine;

namespace
{
using FrameworkLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

void prepareBoth (FrameworkLine& framework, LinearDelayLine& line, int maximumDelay)
{
    framework.setMaximumDelayInSamples (maximumDelay);
    framework.prepare ({ 48000.0, 64, 1 });
    line.setMaximumDelayInSamples (maximumDelay);
}
} // namespace

// The ring gives the framework's delay line's samples bit for bit: the flanger's use (a new
// delay with every read, read before write, fed back) and the echo's (a delay set now and then,
// reads without one), with whole, fractional, zero, largest and out-of-range delays, on rings
// from the smallest (4 samples) up, across many turns of the ring so that every wrap of both
// positions and both interpolation indices comes by.
TEST (LinearDelayLine, GivesTheFrameworkDelayLinesSamples)
{
    struct Case
    {
        int maximumDelay;
        bool delayWithEveryRead;
    };
    const Case cases[] = { { 0, true }, { 1, true }, { 3, false }, { 5, true }, { 64, true }, { 64, false }, { 3169, true }, { 4801, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("maximum delay " + std::to_string (c.maximumDelay) + (c.delayWithEveryRead ? ", delay per read" : ", delay now and then"));
        FrameworkLine framework;
        LinearDelayLine line;
        prepareBoth (framework, line, c.maximumDelay);
        ASSERT_EQ (line.getMaximumDelayInSamples(), framework.getMaximumDelayInSamples());

        std::minstd_rand random (7u + (unsigned) c.maximumDelay);
        std::uniform_real_distribution<float> signal (-1.0f, 1.0f), fraction (0.0f, 1.0f);
        const auto largest = (float) framework.getMaximumDelayInSamples();

        const auto nextDelay = [&] (int i) {
            switch (i % 7)
            {
                case 0: return 0.0f;
                case 1: return largest;
                case 2: return largest + 3.5f; // limited to the largest
                case 3: return std::floor (fraction (random) * largest);
                default: return fraction (random) * largest;
            }
        };

        const auto samples = 6 * (c.maximumDelay + 4) + 500;

        for (int i = 0; i < samples; ++i)
        {
            float expected, actual;

            if (c.delayWithEveryRead)
            {
                const auto d = nextDelay (i);
                expected = framework.popSample (0, d);
                actual = line.popSample (d);
            }
            else
            {
                if (i % 50 == 0)
                {
                    const auto d = nextDelay (i / 50);
                    framework.setDelay (juce::jlimit (0.0f, largest, d));
                    line.setDelay (d);
                }

                expected = framework.popSample (0);
                actual = line.popSample();
            }

            ASSERT_EQ (actual, expected) << "sample " << i;
            ASSERT_EQ (line.getDelay(), framework.getDelay()) << "sample " << i;

            const auto x = signal (random) + 0.5f * expected;
            framework.pushSample (0, x);
            line.pushSample (x);
        }
    }
}

// A reset clears the ring and starts both positions again but keeps the delay; a smaller ring
// limits a delay set for a larger one (the framework's line would read past its limit there).
TEST (LinearDelayLine, ResetAndResizeKeepTheDelayWithinTheRing)
{
    LinearDelayLine line;
    line.setMaximumDelayInSamples (100);
    line.setDelay (80.25f);

    for (int i = 0; i < 300; ++i)
    {
        line.popSample();
        line.pushSample (1.0f);
    }

    line.reset();
    EXPECT_EQ (line.getDelay(), 80.25f);
    EXPECT_EQ (line.popSample(), 0.0f);

    line.setMaximumDelayInSamples (10);
    EXPECT_EQ (line.getDelay(), 10.0f);

    for (int i = 0; i < 10; ++i)
    {
        line.pushSample ((float) (i + 1));
        line.popSample();
    }

    // Pushed 1 .. 10; the next read, before the next push, is the sample 10 pushes ago.
    EXPECT_EQ (line.popSample(), 1.0f);
}
