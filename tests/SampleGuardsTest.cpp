#include "dsp/SampleGuards.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

// The block peak that the meters show: the largest absolute sample of one or two channels, with
// NaN samples passed over exactly as std::fmax passes them over. The peak runs four lanes at a
// time with a sample-by-sample tail, so the lengths cover every tail and the odd values sit at
// the first sample, inside a lane group and in the tail.
TEST (SampleGuards, BlockPeakMatchesFmaxOverEveryLengthAndOddValue)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    const auto reference = [] (const std::vector<float>& l, const std::vector<float>* r, int n)
    {
        float peak = 0.0f;

        for (int i = 0; i < n; ++i)
            peak = std::fmax (peak, std::abs (l[(size_t) i]));

        for (int i = 0; r != nullptr && i < n; ++i)
            peak = std::fmax (peak, std::abs ((*r)[(size_t) i]));

        return peak;
    };

    struct Odd { float value; int at; };
    const Odd odds[] = { { 0.0f, -1 }, { nan, 0 }, { nan, 5 }, { -nan, 9 }, { -0.75f, 2 }, { -0.75f, 10 },
                         { inf, 6 }, { -inf, 11 }, { 1.0e-40f, 1 } };

    for (int n = 0; n <= 13; ++n)
        for (const auto& odd : odds)
            for (const bool stereo : { false, true })
            {
                std::vector<float> left ((size_t) n), right ((size_t) n);

                for (int i = 0; i < n; ++i)
                {
                    left[(size_t) i] = 0.1f * std::sin (0.7f * (float) i);
                    right[(size_t) i] = -0.2f * std::cos (0.3f * (float) i);
                }

                if (odd.at >= 0 && odd.at < n)
                    (stereo ? right : left)[(size_t) odd.at] = odd.value;

                const auto expected = reference (left, stereo ? &right : nullptr, n);
                const auto peak = bo::dsp::peakOfChannels (left.data(), stereo ? right.data() : nullptr, n);
                EXPECT_EQ (std::memcmp (&peak, &expected, sizeof (float)), 0)
                    << "length " << n << ", " << odd.value << " at " << odd.at << (stereo ? " on the right" : "")
                    << ": " << peak << " instead of " << expected;
            }
}
