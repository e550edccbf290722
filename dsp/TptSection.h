#pragma once

#include <juce_core/juce_core.h>
#include <cmath>

namespace bo::dsp
{

/** Coefficients of one second-order state-variable section in topology-preserving-transform form,
    computed as the framework's state-variable and Linkwitz-Riley filters compute theirs:
    g = tan (pi f / rate) in double precision rounded to float, then h = 1 / (1 + R2 g + g^2)
    from the rounded values (R2 g and g^2 are float products, the sum and the quotient double).
    R2 is the damping, 1 / Q: the framework's Linkwitz-Riley filter uses the float value of sqrt 2. */
struct TptCoefficients
{
    float g = 0.0f, gPlusR2 = 0.0f, h = 0.0f;

    void set (float cutoff, float r2, double rate) noexcept
    {
        g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoff / rate));
        h = static_cast<float> (1.0 / (1.0 + r2 * g + g * g));
        gPlusR2 = g + r2;
    }

    /** The damping of the framework's Linkwitz-Riley sections. */
    static float linkwitzRileyDamping() noexcept { return static_cast<float> (std::sqrt (2.0)); }
};

/** One channel's state of a second-order TPT section (its two integrators) and its step: the same
    operations in the same order as the framework's state-variable and Linkwitz-Riley filters, so
    the same results. The step gives the high-pass output and the low-pass output at once. */
struct TptSection
{
    float s1 = 0.0f, s2 = 0.0f;

    struct Outputs { float high, low; };

    Outputs process (float x, const TptCoefficients& c) noexcept
    {
        const auto yHP = c.h * (x - s1 * c.gPlusR2 - s2);
        const auto yBP = yHP * c.g + s1;
        s1 = yHP * c.g + yBP;
        const auto yLP = yBP * c.g + s2;
        s2 = yBP * c.g + yLP;
        return { yHP, yLP };
    }

    template <bool highPass>
    float process (float x, const TptCoefficients& c) noexcept
    {
        const auto y = process (x, c);
        return highPass ? y.high : y.low;
    }

    void clear() noexcept { s1 = s2 = 0.0f; }
};

} // namespace bo::dsp
