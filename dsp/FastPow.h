#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace bo::dsp
{

/** base^exponent for base in [0, 1] and exponent >= 0, as 2^(exponent * log2 (base)) from short
    polynomials: relative error below 1e-5 (a ten-thousandth of a dB) and straight-line code
    without branches, so a loop over many bands can run on vector registers (with floating-point
    traps off, as the signal code is compiled) where the library's pow would be called once per
    value. Results are never below 2^-126 (about 1.2e-38): base 0 gives that. */
inline float powUnit (float base, float exponent) noexcept
{
    // log2 (base): base = m * 2^e with m in [sqrt (1/2), sqrt (2)); log2 (m) from the series of
    // atanh, 2 / ln 2 * (t + t^3 / 3 + t^5 / 5 + t^7 / 7) with t = (m - 1) / (m + 1), |t| <= 0.172.
    const auto x = std::max (base, 1.0e-37f);
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));

    // Re-centre the mantissa on 1: subtracting the pattern of sqrt (1/2) moves the exponent
    // boundary there.
    const auto offset = bits - 0x3f3504f3u;
    const auto e = (float) ((std::int32_t) offset >> 23);
    const std::uint32_t mantissaBits = (offset & 0x007fffffu) + 0x3f3504f3u;
    float m;
    std::memcpy (&m, &mantissaBits, sizeof (m));

    const auto t = (m - 1.0f) / (m + 1.0f);
    const auto t2 = t * t;
    const auto log2Base = e + t * (2.8853900818f + t2 * (0.9617966939f + t2 * (0.5770780164f + t2 * 0.4121985831f)));

    // 2^y for y <= 0: y = i + f with integer i and f in [0, 1); 2^f from its Taylor series.
    const auto y = std::min (std::max (exponent * log2Base, -126.0f), 0.0f);
    // floor (y) by truncating the positive y + 128; rounding of that sum can leave f a hair
    // outside [0, 1), where the polynomial is still exact to float precision.
    const auto i = (float) ((std::int32_t) (y + 128.0f) - 128);
    const auto f = y - i;
    const auto p = 1.0f + f * (0.6931471806f + f * (0.2402265070f + f * (0.0555041087f + f * (0.0096181291f + f * (0.0013333558f + f * (0.0001540353f + f * (0.0000152527f + f * 0.0000013215f)))))));
    const auto scaleBits = (std::uint32_t) ((std::int32_t) i + 127) << 23;
    float scale;
    std::memcpy (&scale, &scaleBits, sizeof (scale));
    return p * scale;
}

} // namespace bo::dsp
