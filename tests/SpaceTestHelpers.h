#pragma once

#include "TestHelpers.h"

#include <algorithm>
#include <functional>
#include <vector>

/** Shared pieces of the reverb and delay tests: guitar material and block-wise processing. */
namespace spacetest
{

/** numSamples of the clean guitar riff, from its first audible sample on (empty when the
    recording is missing). */
inline std::vector<float> guitar (int numSamples)
{
    const auto file = testutil::readAudioFile (testutil::sharedAudioFile ("clean-riff.wav"));

    if (file.getNumSamples() == 0)
        return {};

    const auto* data = file.getReadPointer (0);
    int start = 0;

    while (start < file.getNumSamples() && std::abs (data[start]) < 0.01f)
        ++start;

    std::vector<float> out ((size_t) numSamples, 0.0f);
    const auto available = std::min (numSamples, file.getNumSamples() - start);
    std::copy (data + start, data + start + available, out.begin());
    return out;
}

/** Calls process (left, right, start, n) for consecutive blocks of the given size. */
inline void inBlocks (int total, int blockSize, const std::function<void (int start, int n)>& process)
{
    for (int start = 0; start < total; start += blockSize)
        process (start, std::min (blockSize, total - start));
}

inline float peakOf (const std::vector<float>& x, int from, int to)
{
    return testutil::peak (x.data() + from, to - from);
}

inline float largestDifference (const std::vector<float>& a, const std::vector<float>& b, int from, int to)
{
    float d = 0.0f;

    for (int i = from; i < to; ++i)
        d = std::max (d, std::abs (a[(size_t) i] - b[(size_t) i]));

    return d;
}

} // namespace spacetest
