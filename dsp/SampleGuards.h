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

/** Largest of peak and the absolute samples of one channel; NaN samples are passed over, as
    std::fmax passes them over. */
inline float peakOfChannel (const float* samples, int numSamples, float peak) noexcept
{
    int i = 0;

   #if defined (__SSE2__)
    // Four lanes at a time: MAXPS answers its second operand when the first is NaN, which is the
    // running peak; the largest of the lanes is the same number whatever order it is found in.
    const auto noSign = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    auto lanes = _mm_set1_ps (peak);

    for (; i + 4 <= numSamples; i += 4)
        lanes = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (samples + i), noSign), lanes);

    alignas (16) float lane[4];
    _mm_store_ps (lane, lanes);
    peak = std::max (std::max (lane[0], lane[1]), std::max (lane[2], lane[3]));
   #endif

    for (; i < numSamples; ++i)
    {
        const auto a = std::abs (samples[i]);
        peak = a > peak ? a : peak;
    }

    return peak;
}

/** Largest absolute sample of one or two channels (right may be null); NaN samples are passed
    over. */
inline float peakOfChannels (const float* left, const float* right, int numSamples) noexcept
{
    const auto peak = peakOfChannel (left, numSamples, 0.0f);
    return right != nullptr ? peakOfChannel (right, numSamples, peak) : peak;
}

/** Largest absolute sample of a channel, NaN and infinite samples left out (0 when there is no
    finite sample). The maximum is exact in any order, so two vector registers of four lanes each
    give the same peak as a sample-by-sample scan. */
inline float finitePeak (const float* samples, int numSamples) noexcept
{
    float peak = 0.0f;
    int i = 0;

   #if defined (__SSE2__)
    const auto absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const auto largest = _mm_set1_ps (std::numeric_limits<float>::max());
    auto peaksA = _mm_setzero_ps(), peaksB = _mm_setzero_ps();

    auto finiteMagnitude = [&] (const float* p)
    {
        const auto a = _mm_and_ps (_mm_loadu_ps (p), absMask);
        return _mm_and_ps (a, _mm_cmple_ps (a, largest));   // NaN and infinity fail the test: 0
    };

    for (; i + 8 <= numSamples; i += 8)
    {
        peaksA = _mm_max_ps (peaksA, finiteMagnitude (samples + i));
        peaksB = _mm_max_ps (peaksB, finiteMagnitude (samples + i + 4));
    }

    alignas (16) float lanes[4];
    _mm_store_ps (lanes, _mm_max_ps (peaksA, peaksB));
    peak = std::fmax (std::fmax (lanes[0], lanes[1]), std::fmax (lanes[2], lanes[3]));
   #endif

    for (; i < numSamples; ++i)
    {
        const auto a = std::abs (samples[i]);

        if (a > peak && a <= std::numeric_limits<float>::max())
            peak = a;
    }

    return peak;
}

} // namespace bo::dsp
