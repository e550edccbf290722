#pragma once

#include <cmath>
#include <limits>

namespace bo::dsp
{

/** Tolerant float comparison used to decide whether a ramp needs a new target: two values are the
    same when they differ by at most the smallest normal float, or by one float epsilon relative to
    the larger magnitude. Non-finite values only equal themselves. */
inline bool rampTargetsEqual (float a, float b) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto diff = std::abs (a - b);
    return diff <= std::numeric_limits<float>::min()
        || diff <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

/** A linear ramp towards a target over a fixed number of samples. Retargeting in the middle of a
    ramp starts a new full-length ramp from the current value; retargeting to (almost) the same
    target changes nothing, so a ramp asked for the same value every sample still completes. */
class LinearRamp
{
public:
    /** Sets the ramp length in samples and jumps to the current target. */
    void reset (int lengthInSamples) noexcept
    {
        length = lengthInSamples;
        current = target;
        stepsLeft = 0;
    }

    void setCurrentAndTargetValue (float v) noexcept
    {
        current = target = v;
        stepsLeft = 0;
    }

    void setTargetValue (float v) noexcept
    {
        if (rampTargetsEqual (v, target))
            return;

        if (length <= 0)
        {
            setCurrentAndTargetValue (v);
            return;
        }

        target = v;
        stepsLeft = length;
        step = (target - current) / (float) stepsLeft;
    }

    float getNextValue() noexcept
    {
        if (stepsLeft <= 0)
            return target;

        --stepsLeft;

        if (stepsLeft > 0)
            current += step;
        else
            current = target;

        return current;
    }

    float skip (int numSamples) noexcept
    {
        if (numSamples >= stepsLeft)
        {
            current = target;
            stepsLeft = 0;
            return target;
        }

        stepsLeft -= numSamples;
        current += step * (float) numSamples;
        return current;
    }

    float getCurrentValue() const noexcept { return current; }
    float getTargetValue() const noexcept  { return target; }
    bool isSmoothing() const noexcept      { return stepsLeft > 0; }
    int getLength() const noexcept         { return length; }

private:
    float current = 0.0f, target = 0.0f, step = 0.0f;
    int stepsLeft = 0, length = 0;
};

} // namespace bo::dsp
