#include "PitchDetector.h"

#include <cmath>

namespace bo::dsp
{

namespace
{
    // Shared constant texts, built when the library loads: copying one only counts a reference,
    // so filling a reading on the audio thread never allocates a name.
    const juce::String noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
}

void PitchDetector::prepare (double newSampleRate, int newWindowSize)
{
    sampleRate = newSampleRate;
    windowSize = juce::jmax (2, newWindowSize);
    halfWindow = windowSize / 2;
    difference.assign ((size_t) halfWindow, 0.0f);
    window.assign ((size_t) (2 * halfWindow), 0.0f);
    nextLag = 0;
    detecting = false;
    windowUsable = false;
}

void PitchDetector::computeLags (const float* x, int firstLag, int endLag) noexcept
{
    const int w = halfWindow;

    for (int t = firstLag; t < endLag; ++t)
    {
        // Eight partial sums let the compiler keep the terms in vector registers.
        float partial[8] = {};
        const float* shifted = x + t;
        int j = 0;

        for (; j + 8 <= w; j += 8)
            for (int k = 0; k < 8; ++k)
            {
                const float diff = x[j + k] - shifted[j + k];
                partial[k] += diff * diff;
            }

        float sum = ((partial[0] + partial[1]) + (partial[2] + partial[3]))
                  + ((partial[4] + partial[5]) + (partial[6] + partial[7]));

        for (; j < w; ++j)
        {
            const float diff = x[j] - shifted[j];
            sum += diff * diff;
        }

        difference[(size_t) t] = sum;
    }
}

float PitchDetector::findPeriod() noexcept
{
    const int w = halfWindow;
    auto* d = difference.data();

    // Cumulative mean normalisation, in place.
    d[0] = 1.0f;
    float runningSum = 0.0f;

    for (int t = 1; t < w; ++t)
    {
        runningSum += d[t];

        if (runningSum > 0.0f)
            d[t] = d[t] * (float) t / runningSum;
    }

    // Absolute threshold: the first dip below it, followed down to its local minimum.
    int period = -1;

    for (int t = 2; t < w; ++t)
    {
        if (d[t] < threshold)
        {
            while (t + 1 < w && d[t + 1] < d[t])
                ++t;

            period = t;
            break;
        }
    }

    if (period < 0)
    {
        // No lag below the threshold: accept the deepest dip if it is still fairly clear.
        int best = -1;

        for (int t = 2; t < w; ++t)
            if (best < 0 || d[t] < d[best])
                best = t;

        if (best < 0 || d[best] >= 2.0f * threshold)
        {
            clarity = 0.0f;
            return 0.0f;
        }

        period = best;
    }

    auto refined = (float) period;

    if (period > 0 && period < w - 1)
    {
        const float u = d[period + 1];
        const float v = d[period - 1];
        const float curvature = 2.0f * d[period] - u - v;

        if (std::abs (2.0f * curvature) >= 1.0e-9f)
            refined = (float) period + (u - v) / (2.0f * curvature);
    }

    clarity = juce::jlimit (0.0f, 1.0f, 1.0f - d[period]);
    return (float) sampleRate / refined;
}

float PitchDetector::detectPitch (const float* samples, int count) noexcept
{
    // Lag W - 1 reads sample 2W - 2, so a shorter window has no complete difference function.
    if (samples == nullptr || halfWindow < 3 || count < 2 * halfWindow - 1)
    {
        clarity = 0.0f;
        return 0.0f;
    }

    computeLags (samples, 0, halfWindow);
    return findPeriod();
}

void PitchDetector::beginDetection (const float* samples, int count) noexcept
{
    windowUsable = samples != nullptr && halfWindow >= 3 && count >= 2 * halfWindow - 1;

    if (windowUsable)
    {
        const auto copied = juce::jmin (count, (int) window.size());
        std::copy (samples, samples + copied, window.begin());
        std::fill (window.begin() + copied, window.end(), 0.0f);
    }

    nextLag = 0;
    detecting = true;
}

bool PitchDetector::continueDetection (int maxLags) noexcept
{
    if (! detecting)
        return false;

    if (! windowUsable)
        return true;

    const auto end = juce::jmin (halfWindow, nextLag + juce::jmax (1, maxLags));
    computeLags (window.data(), nextLag, end);
    nextLag = end;
    return nextLag >= halfWindow;
}

float PitchDetector::finishDetection() noexcept
{
    const bool complete = detecting && windowUsable && nextLag >= halfWindow;
    detecting = false;

    if (! complete)
    {
        clarity = 0.0f;
        return 0.0f;
    }

    return findPeriod();
}

NoteReading NoteMapper::toNoteReading (float frequency, float clarity) const noexcept
{
    NoteReading reading;

    if (! (frequency >= 20.0f && frequency <= 5000.0f && clarity >= 0.1f))
        return reading;

    reading.valid = true;
    reading.frequency = frequency;
    reading.clarity = clarity;

    // Nearest note number, halves to the even one (the default rounding mode).
    const auto note = (int) std::nearbyint (12.0f * std::log2 (frequency / reference) + 69.0f);
    reading.noteName = noteNames[((note % 12) + 12) % 12];
    reading.octave = note / 12 - 1;
    reading.cents = 1200.0f * std::log2 (frequency / (std::pow (2.0f, (float) (note - 69) / 12.0f) * reference));
    return reading;
}

} // namespace bo::dsp
