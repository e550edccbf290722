#include "dsp/FastPow.h"

#include <gtest/gtest.h>
#include <cmath>

// The noise gate's per-band expansion gains come from powUnit: it must follow std::pow closely
// over the whole range of levels and ratios the gate uses, and hit the ends exactly.
TEST (FastPow, FollowsPowOverTheGatesRange)
{
    for (const auto exponent : { 1.0f, 1.5f, 3.0f, 10.0f, 37.3f, 100.0f })
    {
        double worst = 0.0;

        for (int k = 0; k <= 20000; ++k)
        {
            const auto base = std::pow (10.0f, -8.0f * (float) k / 20000.0f);   // 1 down to 1e-8
            const auto expected = std::pow ((double) base, (double) exponent);

            if (expected < 1.0e-30)
                continue;

            worst = std::max (worst, std::abs (bo::dsp::powUnit (base, exponent) - expected) / expected);
        }

        EXPECT_LT (worst, 1.0e-5) << "exponent " << exponent;
    }
}

TEST (FastPow, EndsOfTheRange)
{
    EXPECT_EQ (bo::dsp::powUnit (1.0f, 1.0f), 1.0f);
    EXPECT_EQ (bo::dsp::powUnit (1.0f, 100.0f), 1.0f);
    EXPECT_EQ (bo::dsp::powUnit (0.5f, 1.0f), 0.5f);
    EXPECT_EQ (bo::dsp::powUnit (0.7f, 0.0f), 1.0f);

    // Zero and results far below float's normal range stay tiny, finite and not negative.
    for (const auto [base, exponent] : { std::pair { 0.0f, 3.0f }, { 1.0e-30f, 100.0f }, { 0.01f, 100.0f } })
    {
        const auto r = bo::dsp::powUnit (base, exponent);
        EXPECT_TRUE (std::isfinite (r));
        EXPECT_GE (r, 0.0f);
        EXPECT_LE (r, 1.2e-38f);
    }
}
