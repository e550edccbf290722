/*
 * Shifts stereo pitch by reading a ring of recent input at a different speed from the writer. The
 * setters and prepare reduce semitones, crossfade time and sample rate to three derived atomics
 * (ratio, crossfade length, window), which process loads once per block. For each sample it writes
 * the ring, then takes either the plain delay path or the interpolating heads, and starts a splice
 * when the gap to the writer reaches a limit. prepare rewrites plain state that process also uses,
 * so the two must not overlap.
 */
#include "ResampleEngine.h"

#include "FastMath.h"

#include <cmath>

namespace bo::dsp::pitch
{

namespace
{
    // A bitwise and with this wraps negative indices too: -1 becomes 16383.
    constexpr int mask = ResampleEngine::ringSize - 1;
    static_assert ((ResampleEngine::ringSize & mask) == 0, "the ring length must be a power of two");

    int crossfadeSamples (double ms, double sampleRate) noexcept
    {
        // 5 ms at 44100 Hz gives 220 samples (220.5 truncated). The lower limit also keeps the
        // per-sample fade step finite.
        return juce::jlimit (32, 1024, (int) (ms * sampleRate / 1000.0));
    }
}

ResampleEngine::ResampleEngine()
{
    heads[0].gain = 1.0f;
    heads[0].active = true;
}

int ResampleEngine::windowFor (float ratio, int crossfade) noexcept
{
    // Room for the heads to drift apart by about two ratios' worth of crossfades before a splice.
    const auto k = std::max (4, (int) std::ceil (2.0f * std::max (ratio, 1.0f / std::max (ratio, 0.001f)) + 2.0f));
    // With a crossfade of 220, ratios 2 and 0.5 both give k = 6 and a window of 1320, while ratio
    // 1 gives k = 4 and 880. The longest crossfade, 1024, needs 4096 at least, so the lower limit
    // stays below the upper one.
    return juce::jlimit (4 * crossfade, maximumWindow, k * crossfade);
}

void ResampleEngine::updateWindow() noexcept
{
    window.exchange (windowFor (targetRatio.load(), crossfadeLength.load()));
}

void ResampleEngine::prepare (double newSampleRate, int)
{
    sampleRate.exchange (newSampleRate);
    crossfadeLength.exchange (crossfadeSamples (crossfadeMs.load(), newSampleRate));
    updateWindow();
    // This is the share of the remaining distance kept per sample: at 48000 Hz the ratio moves
    // 1/144 of the way each time.
    smoothingCoefficient = 1.0f - 1.0f / (float) (newSampleRate * 0.003);

    ringLeft.fill (0.0f);
    ringRight.fill (0.0f);
    writeIndex = 0;

    // The writer restarts at 0, so this places the head one window behind it; the window must
    // already be updated.
    heads[0] = { (float) ((ringSize - window.load()) & mask), 1.0f, true };
    heads[1] = { 0.0f, 0.0f, false };
    currentHead = 0;
    progress = 0.0f;
    crossfading = false;
    smoothedRatio = currentRatio = targetRatio.load();
}

void ResampleEngine::setSemitones (float s) noexcept
{
    s = juce::jlimit (-24.0f, 24.0f, s);
    semitones.exchange (s);
    targetRatio.exchange (std::pow (2.0f, s / 12.0f));
    updateWindow();
}

void ResampleEngine::setCrossfadeMs (float ms) noexcept
{
    ms = juce::jlimit (1.0f, 20.0f, ms);
    crossfadeMs.exchange (ms);
    crossfadeLength.exchange (crossfadeSamples ((double) ms, sampleRate.load()));
    updateWindow();
}

float ResampleEngine::readCubic (const std::array<float, ringSize>& ring, float position) const noexcept
{
    // Catmull-Rom through the four samples around the position.
    const auto i = (int) position;
    // Positions are kept non-negative, so the cast rounds down and the fraction stays between 0
    // and 1.
    const auto f = position - (float) i;
    const auto xm1 = ring[(size_t) ((i - 1) & mask)];
    const auto x0 = ring[(size_t) (i & mask)];
    const auto x1 = ring[(size_t) ((i + 1) & mask)];
    const auto x2 = ring[(size_t) ((i + 2) & mask)];
    return ((xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2 + ((x2 - xm1) * 0.5f + (x0 - x1) * 1.5f) * f) * f + (x1 - xm1) * 0.5f) * f + x0;
}

int ResampleEngine::findSplicePosition (int write, int windowLength, int crossfade, float currentPosition) const noexcept
{
    // Normalised cross-correlation of the left channel: the current head's next samples against
    // candidates around one window behind the writer.
    const int centre = (write - windowLength) & mask;
    const int range = std::min (crossfade, 128);
    const int compared = std::min (range, 64);
    const int from = (int) currentPosition;

    float energyCurrent = 0.0f;

    for (int k = 0; k < compared; ++k)
    {
        const auto r = ringLeft[(size_t) ((from + k) & mask)];
        energyCurrent += r * r;
    }

    int bestOffset = 0;
    // Below the lowest possible correlation, so the first candidate is taken. Ties keep the
    // earliest offset; in silence every score is 0 and the result is -range.
    float bestCorrelation = -2.0f;

    for (int o = -range; o <= range; ++o)
    {
        float cross = 0.0f, energyCandidate = 0.0f;

        for (int k = 0; k < compared; ++k)
        {
            const auto r = ringLeft[(size_t) ((from + k) & mask)];
            const auto q = ringLeft[(size_t) ((centre + o + k) & mask)];
            cross += r * q;
            energyCandidate += q * q;
        }

        const auto product = energyCandidate * energyCurrent;
        const auto correlation = product > 1.0e-16f ? cross * fastInverseSqrt (product) : 0.0f;

        if (correlation > bestCorrelation)
        {
            bestCorrelation = correlation;
            bestOffset = o;
        }
    }

    return (centre + bestOffset) & mask;
}

void ResampleEngine::process (float* left, float* right, int numSamples) noexcept
{
    const auto target = targetRatio.load (std::memory_order_relaxed);
    const auto crossfade = crossfadeLength.load (std::memory_order_relaxed);
    const auto windowLength = window.load (std::memory_order_relaxed);
    const auto progressStep = 1.0f / (float) crossfade;

    for (int i = 0; i < numSamples; ++i)
    {
        // One-pole glide of the ratio (3 ms time constant).
        smoothedRatio += (target - smoothedRatio) * (1.0f - smoothingCoefficient);
        currentRatio = smoothedRatio;

        ringLeft[(size_t) writeIndex] = left[i];
        ringRight[(size_t) writeIndex] = right[i];

        // A running crossfade is finished first, since this path would cut off the incoming head.
        if (std::abs (smoothedRatio - 1.0f) < 1.0e-4f && ! crossfading)
        {
            // Unity: a plain delay of the window, without interpolation.
            const int readIndex = (writeIndex - windowLength) & mask;
            left[i] = ringLeft[(size_t) readIndex];
            right[i] = ringRight[(size_t) readIndex];
            // Keeps the head at the delay tap, so interpolated reading carries on from there when
            // the ratio leaves unity.
            heads[(size_t) currentHead].position = (float) readIndex;
            writeIndex = (writeIndex + 1) & mask;
            continue;
        }

        auto& current = heads[(size_t) currentHead];
        auto& other = heads[(size_t) (1 - currentHead)];

        if (crossfading)
        {
            progress += progressStep;
            const auto angle = std::min (1.0f, progress) * juce::MathConstants<float>::halfPi;
            other.gain = std::sin (angle);
            current.gain = std::cos (angle);

            if (progress >= 1.0f)
            {
                crossfading = false;
                progress = 0.0f;
                current.active = false;
                current.gain = 0.0f;
                other.gain = 1.0f;
                // The references above stay bound to the old heads; only the following code sees
                // the new current head.
                currentHead = 1 - currentHead;
            }
        }

        float outLeft = 0.0f, outRight = 0.0f;

        for (auto& head : heads)
        {
            if (! head.active && head.gain < 1.0e-4f)
                continue;

            outLeft += head.gain * readCubic (ringLeft, head.position);
            outRight += head.gain * readCubic (ringRight, head.position);

            // The writer moves 1 per sample, so the gap changes by 1 - ratio: at ratio 2 it
            // shrinks by one sample each time.
            head.position += currentRatio;

            if (head.position >= (float) ringSize)
                head.position -= (float) ringSize;
            else if (head.position < 0.0f)
                head.position += (float) ringSize;
        }

        // Splice when the current head is about to overtake the writer or falls too far behind.
        if (! crossfading && smoothedRatio != 1.0f)
        {
            const auto& head = heads[(size_t) currentHead];
            auto distance = (float) writeIndex - head.position;

            // The writer may have wrapped when the head has not: writer 100 and head 16000 give
            // -15900, hence a gap of 484.
            if (distance < 0.0f)
                distance += (float) ringSize;

            // With a crossfade of 220, shifting up splices below a gap of 440 and shifting down
            // above 15944.
            const bool catchingUp = smoothedRatio > 1.0f && distance < (float) (2 * crossfade);
            const bool fallingBehind = smoothedRatio < 1.0f && distance > (float) (ringSize - 2 * crossfade);

            if (catchingUp || fallingBehind)
            {
                auto& next = heads[(size_t) (1 - currentHead)];
                crossfading = true;
                progress = 0.0f;
                // The search compares from the head's already advanced position, because the fade
                // begins on the next sample.
                next.position = (float) findSplicePosition (writeIndex, windowLength, crossfade, head.position);
                next.gain = 0.0f;
                next.active = true;
            }
        }

        writeIndex = (writeIndex + 1) & mask;
        left[i] = outLeft;
        right[i] = outRight;
    }
}

} // namespace bo::dsp::pitch
