#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace bo::dsp
{

/** True for infinity and NaN: the exponent bits are all ones. */
inline bool isNonFiniteSample (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return (bits & 0x7f800000u) == 0x7f800000u;
}

/** Sets every infinite or NaN sample to 0, so that no filter state ever takes one in; answers
    whether there was one. */
inline bool replaceNonFinite (float* samples, int numSamples) noexcept
{
    bool found = false;

    for (int i = 0; i < numSamples; ++i)
    {
        if (isNonFiniteSample (samples[i]))
        {
            samples[i] = 0.0f;
            found = true;
        }
    }

    return found;
}

/** Largest of peak and the absolute samples of one channel, NaN samples passed over (as std::fmax
    passes them over) and, when finiteOnly, infinite samples too. The maximum is exact in any order,
    so four lanes at a time give the same peak as a sample-by-sample scan. */
template <bool finiteOnly>
inline float peakScan (const float* samples, int numSamples, float peak) noexcept
{
    int i = 0;

   #if defined (__SSE2__)
    // MAXPS answers its second operand when the first is NaN, which is the running peak; a sample
    // that fails "at most the largest float" (NaN or infinite) is masked to 0.
    const auto noSign = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const auto largest = _mm_set1_ps (std::numeric_limits<float>::max());
    auto lanes = _mm_set1_ps (peak);

    for (; i + 4 <= numSamples; i += 4)
    {
        auto a = _mm_and_ps (_mm_loadu_ps (samples + i), noSign);

        if constexpr (finiteOnly)
            a = _mm_and_ps (a, _mm_cmple_ps (a, largest));

        lanes = _mm_max_ps (a, lanes);
    }

    alignas (16) float lane[4];
    _mm_store_ps (lane, lanes);
    peak = std::max (std::max (lane[0], lane[1]), std::max (lane[2], lane[3]));
   #endif

    for (; i < numSamples; ++i)
    {
        const auto a = std::abs (samples[i]);

        if (a > peak && (! finiteOnly || a <= std::numeric_limits<float>::max()))
            peak = a;
    }

    return peak;
}

/** Largest of peak and the absolute samples of one channel; NaN samples are passed over. */
inline float peakOfChannel (const float* samples, int numSamples, float peak) noexcept
{
    return peakScan<false> (samples, numSamples, peak);
}

/** Largest absolute sample of one or two channels (right may be null); NaN samples are passed
    over. */
inline float peakOfChannels (const float* left, const float* right, int numSamples) noexcept
{
    const auto peak = peakOfChannel (left, numSamples, 0.0f);
    return right != nullptr ? peakOfChannel (right, numSamples, peak) : peak;
}

/** Largest absolute sample of a channel, NaN and infinite samples left out (0 when there is no
    finite sample). */
inline float finitePeak (const float* samples, int numSamples) noexcept
{
    return peakScan<true> (samples, numSamples, 0.0f);
}

} // namespace bo::dsp
