#include "SpectrumAnalyzer.h"

namespace bo::dsp
{

SpectrumAnalyzer::SpectrumAnalyzer (int windowDenominator)
{
    for (int k = 0; k < frameSize; ++k)
        window[(size_t) k] = (float) (0.5 * (1.0 - std::cos (juce::MathConstants<double>::twoPi * k / windowDenominator)));

    reset();
}

void SpectrumAnalyzer::reset() noexcept
{
    for (auto* path : { &pre, &post })
    {
        path->fifo.fill (0.0f);
        path->pos = 0;
    }

    const juce::SpinLock::ScopedLockType sl (lock);
    pre.spectrum.fill (-100.0f);
    post.spectrum.fill (-100.0f);
}

void SpectrumAnalyzer::push (Path& path, const float* samples, int numSamples) noexcept
{
    // Frames do not overlap; a frame that completes mid-block is analysed at once and the rest of
    // the block starts the next one.
    for (int i = 0; i < numSamples; ++i)
    {
        path.fifo[(size_t) path.pos] = samples[i] * window[(size_t) path.pos];

        if (++path.pos == frameSize)
        {
            analyseFrame (path);
            path.pos = 0;
        }
    }
}

void SpectrumAnalyzer::analyseFrame (Path& path) noexcept
{
    std::copy (path.fifo.begin(), path.fifo.end(), work.begin());
    std::fill (work.begin() + frameSize, work.end(), 0.0f);
    fft.performRealOnlyForwardTransform (work.data());

    // Levels are worked out before the lock, so the lock covers only the smoothing step.
    for (int k = 0; k < numBins; ++k)
    {
        const auto re = work[(size_t) (2 * k)];
        const auto im = work[(size_t) (2 * k + 1)];
        const auto amplitude = 2.0f * std::sqrt (re * re + im * im) / (float) frameSize;
        levels[(size_t) k] = 20.0f * std::log10 (std::max (1.0e-10f, amplitude));
    }

    {
        const juce::SpinLock::ScopedLockType sl (lock);

        for (int k = 0; k < numBins; ++k)
            path.spectrum[(size_t) k] = 0.3f * levels[(size_t) k] + 0.7f * path.spectrum[(size_t) k];
    }

    path.fresh.exchange (true);
}

void SpectrumAnalyzer::copy (const Path& path, float* destination) const noexcept
{
    const juce::SpinLock::ScopedLockType sl (lock);
    std::copy (path.spectrum.begin(), path.spectrum.end(), destination);
}

} // namespace bo::dsp
