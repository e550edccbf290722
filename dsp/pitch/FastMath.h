#pragma once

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

} // namespace bo::dsp::pitch
