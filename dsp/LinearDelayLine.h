#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace bo::dsp
{

/** One channel of delay with linear interpolation between two stored samples: the framework's
    delay line (juce::dsp::DelayLine<float, Linear>) with the same storage layout, the same limits
    and the same arithmetic, so the same samples come out. Its positions wrap by a comparison
    where the framework's divides, twice per sample, and a line is one channel, so nothing is
    looked up per channel.

    The ring holds maximum delay + 1 samples (at least 4); positions run downwards. A delay of D
    reads the sample pushed D pushes ago when it is read before the next push. */
class LinearDelayLine
{
public:
    /** Sizes the ring (allocates) and clears it. The maximum stays below 2^24 samples (almost six
        minutes at 48 kHz), where every whole delay is exact as a float. */
    void setMaximumDelayInSamples (int maximumDelay)
    {
        totalSize = std::max (4, std::min (maximumDelay, maximumSize) + 1);
        buffer.assign ((size_t) totalSize, 0.0f);
        reset();
        setDelay (delay); // a delay set for a longer ring is limited to this one
    }

    int getMaximumDelayInSamples() const noexcept { return totalSize - 1; }

    /** Clears the stored samples and puts both positions at the start; the delay stays. */
    void reset() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        writePos = readPos = 0;
    }

    /** Limited to 0 .. the maximum delay. */
    void setDelay (float newDelay) noexcept
    {
        const auto upperLimit = (float) getMaximumDelayInSamples();
        delay = newDelay < 0.0f ? 0.0f : (upperLimit < newDelay ? upperLimit : newDelay);
        delayInt = (int) std::floor (delay);
        delayFrac = delay - (float) delayInt;
    }

    float getDelay() const noexcept { return delay; }

    void pushSample (float sample) noexcept
    {
        buffer[(size_t) writePos] = sample;
        writePos = writePos == 0 ? totalSize - 1 : writePos - 1;
    }

    /** The sample at the delay (a new delay first when newDelay >= 0), then the read position
        moves on. */
    float popSample (float newDelay = -1.0f) noexcept
    {
        if (newDelay >= 0.0f)
            setDelay (newDelay);

        // readPos and delayInt are both below totalSize, so one subtraction wraps either index.
        auto index1 = readPos + delayInt;
        auto index2 = index1 + 1;

        if (index2 >= totalSize)
        {
            index1 = index1 >= totalSize ? index1 - totalSize : index1;
            index2 -= totalSize;
        }

        const auto value1 = buffer[(size_t) index1];
        const auto value2 = buffer[(size_t) index2];
        readPos = readPos == 0 ? totalSize - 1 : readPos - 1;
        return value1 + delayFrac * (value2 - value1);
    }

private:
    static constexpr int maximumSize = (1 << 24) - 1;

    std::vector<float> buffer = std::vector<float> (4, 0.0f);
    float delay = 0.0f, delayFrac = 0.0f;
    int delayInt = 0, totalSize = 4, writePos = 0, readPos = 0;
};

} // namespace bo::dsp
