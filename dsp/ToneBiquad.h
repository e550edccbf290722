#pragma once

#include <array>
#include <cmath>
#include <complex>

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

    /** From the framework's first-order designs (b0, b1, a0, a1). */
    void set (const std::array<float, 4>& c) noexcept
    {
        const auto inv = 1.0f / c[2];
        b0 = c[0] * inv;
        b1 = c[1] * inv;
        b2 = 0.0f;
        a1 = c[3] * inv;
        a2 = 0.0f;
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

    /** Runs a block in place, then snaps the state to zero once (as the framework's filter does). */
    void processBlock (const BiquadCoefficients& c, float* data, int numSamples) noexcept
    {
        // The state lives in locals for the loop: the samples could alias it, which would
        // otherwise force a store and a load of the state for every sample.
        const auto b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
        auto z1 = s1, z2 = s2;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = data[i];
            const auto y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            data[i] = y;
        }

        s1 = z1;
        s2 = z2;
        snapToZero();
    }
};

/** One channel's state of a biquad in direct form I: the last two inputs and outputs. The sums
    and the outputs are kept in double precision: narrow sections far below the sample rate (a
    few tens of Hz) feed their rounding errors back through poles close to the unit circle, and
    in single precision a long cascade of them strays audibly from its designed response. */
struct BiquadDirectFormOne
{
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    void processBlock (const BiquadCoefficients& c, float* data, int numSamples) noexcept
    {
        const double b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
        auto in1 = x1, in2 = x2, out1 = y1, out2 = y2;

        for (int i = 0; i < numSamples; ++i)
        {
            const double x = data[i];
            const auto y = b0 * x + b1 * in1 + b2 * in2 - a1 * out1 - a2 * out2;
            in2 = in1;
            in1 = x;
            out2 = out1;
            out1 = y;
            data[i] = (float) y;
        }

        x1 = in1; x2 = in2; y1 = out1; y2 = out2;
    }

    /** Runs two channels through the same coefficients in one loop: the two recursions are
        independent, so the processor overlaps them instead of waiting on one. */
    static void processPair (const BiquadCoefficients& c, BiquadDirectFormOne& left, BiquadDirectFormOne& right,
                             float* l, float* r, int numSamples) noexcept
    {
        const double b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
        auto lx1 = left.x1, lx2 = left.x2, ly1 = left.y1, ly2 = left.y2;
        auto rx1 = right.x1, rx2 = right.x2, ry1 = right.y1, ry2 = right.y2;

        for (int i = 0; i < numSamples; ++i)
        {
            const double xl = l[i], xr = r[i];
            const auto yl = b0 * xl + b1 * lx1 + b2 * lx2 - a1 * ly1 - a2 * ly2;
            const auto yr = b0 * xr + b1 * rx1 + b2 * rx2 - a1 * ry1 - a2 * ry2;
            lx2 = lx1; lx1 = xl; ly2 = ly1; ly1 = yl;
            rx2 = rx1; rx1 = xr; ry2 = ry1; ry1 = yr;
            l[i] = (float) yl;
            r[i] = (float) yr;
        }

        left.x1 = lx1; left.x2 = lx2; left.y1 = ly1; left.y2 = ly2;
        right.x1 = rx1; right.x2 = rx2; right.y1 = ry1; right.y2 = ry2;
    }

    /** The state a section that passes its input unchanged would have after this block, so a
        section that was skipped while flat can start again without a jump. */
    void followPassThrough (const float* data, int numSamples) noexcept
    {
        if (numSamples <= 0)
            return;

        x2 = y2 = numSamples >= 2 ? (double) data[numSamples - 2] : x1;
        x1 = y1 = data[numSamples - 1];
    }

    void clear() noexcept { x1 = x2 = y1 = y2 = 0.0; }
};

/** Magnitude of a biquad's response at the normalised angular frequency w (radians per sample). */
inline double biquadMagnitude (const BiquadCoefficients& c, double w) noexcept
{
    const auto z1 = std::polar (1.0, -w);
    const auto z2 = z1 * z1;
    const auto num = (double) c.b0 + (double) c.b1 * z1 + (double) c.b2 * z2;
    const auto den = 1.0 + (double) c.a1 * z1 + (double) c.a2 * z2;
    return std::abs (num) / std::abs (den);
}

} // namespace bo::dsp
