#pragma once

#include <array>

namespace bo::dsp
{

/** Normalised second-order coefficients (a0 = 1), set from the framework's unnormalised designs
    (juce::dsp::IIR::ArrayCoefficients: b0, b1, b2, a0, a1, a2), which allocate nothing. */
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    void set (const std::array<float, 6>& c) noexcept
    {
        const auto inv = 1.0f / c[3];
        b0 = c[0] * inv;
        b1 = c[1] * inv;
        b2 = c[2] * inv;
        a1 = c[4] * inv;
        a2 = c[5] * inv;
    }
};

/** One channel's state of a biquad in transposed direct form II (the framework's IIR filter form). */
struct BiquadState
{
    float s1 = 0.0f, s2 = 0.0f;

    float process (const BiquadCoefficients& c, float x) noexcept
    {
        const auto y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }

    /** Sets tiny (and NaN) state values to 0, as the framework's snap to zero does. */
    void snapToZero() noexcept
    {
        if (! (s1 < -1.0e-8f || s1 > 1.0e-8f)) s1 = 0.0f;
        if (! (s2 < -1.0e-8f || s2 > 1.0e-8f)) s2 = 0.0f;
    }

    void clear() noexcept { s1 = s2 = 0.0f; }
};

} // namespace bo::dsp
