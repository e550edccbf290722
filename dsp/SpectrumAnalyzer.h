#pragma once

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>
#include <array>
#include <atomic>

namespace bo::dsp
{

/** Pre/post spectrum analyser of an equaliser: gathers non-overlapping frames of 2048 windowed
    samples for each path, transforms every complete frame and folds its level per bin (dB, 0.3 of
    the new frame plus 0.7 of the old value) into that path's spectrum of 1024 bins. Bin k stands
    for k x sampleRate / 2048 Hz; a full-scale sine on a bin centre settles near -6 dB (the
    window's coherent gain of 0.5 is left in).

    The audio thread pushes samples; each finished spectrum is written under a short spin lock and
    announced by a flag. The view copies a spectrum under the same lock when its flag is up and
    clears the flag. */
class SpectrumAnalyzer
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int frameSize = 1 << fftOrder;   // 2048
    static constexpr int numBins = frameSize / 2;     // 1024

    /** The Hann window's cosine argument is 2 pi k / windowDenominator (2048 or 2047). */
    explicit SpectrumAnalyzer (int windowDenominator);

    /** Audio thread: the signal entering the equaliser's bands, and the signal leaving them. */
    void pushPre (const float* samples, int numSamples) noexcept  { push (pre, samples, numSamples); }
    void pushPost (const float* samples, int numSamples) noexcept { push (post, samples, numSamples); }

    /** Clears both frames and sets both spectra to -100 dB; the new-data flags keep their values. */
    void reset() noexcept;

    // Message thread (the view)
    void copyPreSpectrum (float* destination) const noexcept  { copy (pre, destination); }
    void copyPostSpectrum (float* destination) const noexcept { copy (post, destination); }
    bool hasNewPreSpectrum() const noexcept  { return pre.fresh.load(); }
    bool hasNewPostSpectrum() const noexcept { return post.fresh.load(); }
    void clearNewPreSpectrum() noexcept      { pre.fresh.exchange (false); }
    void clearNewPostSpectrum() noexcept     { post.fresh.exchange (false); }

    float getWindowValue (int k) const noexcept { return window[(size_t) k]; }

private:
    struct Path
    {
        std::array<float, frameSize> fifo {};
        int pos = 0;
        std::array<float, numBins> spectrum {};
        std::atomic<bool> fresh { false };
    };

    void push (Path& path, const float* samples, int numSamples) noexcept;
    void analyseFrame (Path& path) noexcept;
    void copy (const Path& path, float* destination) const noexcept;

    juce::dsp::FFT fft { fftOrder };
    std::array<float, frameSize> window {};
    std::array<float, frameSize * 2> work {};
    std::array<float, numBins> levels {};
    Path pre, post;
    mutable juce::SpinLock lock;

    JUCE_DECLARE_NON_COPYABLE (SpectrumAnalyzer)
};

} // namespace bo::dsp
