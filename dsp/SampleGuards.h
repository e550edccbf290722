#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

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

/** Largest absolute sample of one or two channels (right may be null). */
inline float peakOfChannels (const float* left, const float* right, int numSamples) noexcept
{
    float peak = 0.0f;

    for (int i = 0; i < numSamples; ++i)
        peak = std::fmax (peak, std::abs (left[i]));

    if (right != nullptr)
        for (int i = 0; i < numSamples; ++i)
            peak = std::fmax (peak, std::abs (right[i]));

    return peak;
}

} // namespace bo::dsp
