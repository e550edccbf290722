#pragma once

#include <cmath>
#include <cstring>

/** Two versions of a loop that runs on vector registers: one for the baseline of the architecture
    and one for AVX2, which has twice the lanes per instruction. A function marked
    BO_TARGET_AVX2 is compiled for AVX2; the caller runs it only while avx2Active() answers true.
    The AVX2 code leaves out fused multiply-adds, so every lane does the same operations in the
    same order as the baseline and both versions give identical results (the tests compare them).

    Where the compiler cannot build AVX2 code next to the baseline, avx2Active() is always false. */
#if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
 #define BO_TARGET_AVX2 __attribute__ ((target ("avx2")))
 #define BO_HAS_AVX2_VERSIONS 1
#else
 #define BO_TARGET_AVX2
 #define BO_HAS_AVX2_VERSIONS 0
#endif

namespace bo::dsp::vectorVersions
{

/** True when the processor runs AVX2 and the baseline has not been asked for. Any thread; a
    relaxed load. */
bool avx2Active() noexcept;

/** Makes every two-version loop take the baseline (true) or pick by the processor again (false):
    for tests that compare the two. */
void setBaselineOnly (bool baselineOnly) noexcept;

} // namespace bo::dsp::vectorVersions

namespace bo::dsp
{

/** Eight floats that arithmetic treats lane by lane: one AVX register, or two SSE registers in
    code built for the baseline. */
#if defined (__GNUC__) || defined (__clang__)
using Lanes = float __attribute__ ((vector_size (8 * sizeof (float))));
#else
struct Lanes
{
    float v[8];

    float& operator[] (int l) noexcept       { return v[l]; }
    float operator[] (int l) const noexcept  { return v[l]; }
    friend Lanes operator+ (Lanes a, Lanes b) noexcept { for (int l = 0; l < 8; ++l) a.v[l] += b.v[l]; return a; }
    friend Lanes operator- (Lanes a, Lanes b) noexcept { for (int l = 0; l < 8; ++l) a.v[l] -= b.v[l]; return a; }
    friend Lanes operator* (float s, Lanes a) noexcept { for (int l = 0; l < 8; ++l) a.v[l] = s * a.v[l]; return a; }
    friend Lanes operator* (Lanes a, float s) noexcept { for (int l = 0; l < 8; ++l) a.v[l] *= s; return a; }
    friend Lanes operator+ (float s, Lanes a) noexcept { for (int l = 0; l < 8; ++l) a.v[l] = s + a.v[l]; return a; }
    friend Lanes operator+ (Lanes a, float s) noexcept { for (int l = 0; l < 8; ++l) a.v[l] += s; return a; }
    friend Lanes operator- (Lanes a, float s) noexcept { for (int l = 0; l < 8; ++l) a.v[l] -= s; return a; }
    friend Lanes operator* (Lanes a, Lanes b) noexcept
    {
        for (int l = 0; l < 8; ++l)
            a.v[l] *= b.v[l];
        return a;
    }
    friend Lanes operator/ (Lanes a, Lanes b) noexcept
    {
        for (int l = 0; l < 8; ++l)
            a.v[l] /= b.v[l];
        return a;
    }
};
#endif

// Lanes pass by reference only: by value they would have two calling conventions, with and
// without AVX.
inline void loadLanes (Lanes& v, const float* p) noexcept   { std::memcpy (&v, p, sizeof (v)); }
inline void storeLanes (float* p, const Lanes& v) noexcept  { std::memcpy (p, &v, sizeof (v)); }

/** Lane by lane: out = ifNegative where x < 0, else otherwise (a NaN is not negative). Compiles
    to a compare and a blend, where a loop over the lanes would branch per lane. */
inline void selectWhereNegative (Lanes& out, const Lanes& x, const Lanes& ifNegative, const Lanes& otherwise) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    out = x < 0.0f ? ifNegative : otherwise;
#else
    for (int l = 0; l < 8; ++l)
        out[l] = x[l] < 0.0f ? ifNegative[l] : otherwise[l];
#endif
}

/** The square root of every lane, in place; one vector instruction where the compiler may
    leave errno alone (the dsp sources are built with -fno-math-errno). */
inline void sqrtLanes (Lanes& v) noexcept
{
    for (int l = 0; l < 8; ++l)
        v[l] = std::sqrt (v[l]);
}

} // namespace bo::dsp
