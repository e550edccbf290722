#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>

namespace bo::dsp::pitch
{

/** 1 / sqrt (v) from the classic bit-pattern guess and one Newton step (about 0.2 % error),
    used where many normalisations run per sample. */
inline float fastInverseSqrt (float v) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    bits = 0x5f3759dfu - (bits >> 1);
    float y;
    std::memcpy (&y, &bits, sizeof (y));
    return y * (1.5f - 0.5f * v * y * y);
}

/** a * b written out, the same arithmetic as the built-in complex product but without its
    NaN-recovery branch, so loops of products stay branch-free (and can be vectorised). */
inline std::complex<float> multiply (std::complex<float> a, std::complex<float> b) noexcept
{
    return { a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real() };
}

/** a * conj (b), as multiply. */
inline std::complex<float> multiplyConjugate (std::complex<float> a, std::complex<float> b) noexcept
{
    return { a.real() * b.real() + a.imag() * b.imag(), a.imag() * b.real() - a.real() * b.imag() };
}

/** exp (2 pi i turns) without a library call, so loops over many bins stay branch-free: the angle
    is reduced to half a turn either side of 0, sine and cosine of half of it come from their
    series (to the y^11 and y^10 terms, about 5e-7 off at a quarter turn), and the double-angle
    formulas give the result (error about 1e-6). */
inline std::complex<float> phasor (float turns) noexcept
{
    auto whole = (float) (int) turns;
    whole += turns - whole >= 0.5f ? 1.0f : (turns - whole < -0.5f ? -1.0f : 0.0f);
    const auto y = 3.14159265f * (turns - whole); // half the angle, within +-pi/2
    const auto y2 = y * y;
    const auto s = y * (1.0f - y2 * (1.0f / 6.0f) * (1.0f - y2 * (1.0f / 20.0f) * (1.0f - y2 * (1.0f / 42.0f) * (1.0f - y2 * (1.0f / 72.0f) * (1.0f - y2 * (1.0f / 110.0f))))));
    const auto c = 1.0f - y2 * 0.5f * (1.0f - y2 * (1.0f / 12.0f) * (1.0f - y2 * (1.0f / 30.0f) * (1.0f - y2 * (1.0f / 56.0f) * (1.0f - y2 * (1.0f / 90.0f)))));
    return { c * c - s * s, 2.0f * s * c };
}

/** The angle of z in radians (-pi .. pi), as std::arg but without a library call: the arctangent
    of the smaller part over the larger from its series fit on 0 .. 1 (error about 2e-8 before
    rounding), then moved to z's octant. 0 for z = 0. */
inline float angleOf (std::complex<float> z) noexcept
{
    const auto x = z.real(), y = z.imag();
    const auto ax = std::abs (x), ay = std::abs (y);
    const auto larger = std::max (ax, ay);
    const auto a = larger > 0.0f ? std::min (ax, ay) / larger : 0.0f;
    const auto s = a * a;
    auto r = a * (1.0f + s * (-0.3333314528f + s * (0.1999355085f + s * (-0.1420889944f + s * (0.1065626393f
                  + s * (-0.0752896400f + s * (0.0429096138f + s * (-0.0161657367f + s * 0.0028662257f))))))));
    r = ay > ax ? 1.57079633f - r : r;
    r = x < 0.0f ? 3.14159265f - r : r;
    return y < 0.0f ? -r : r;
}

} // namespace bo::dsp::pitch
