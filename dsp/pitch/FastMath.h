#pragma once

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

} // namespace bo::dsp::pitch
