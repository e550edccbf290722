#pragma once

#include <juce_core/juce_core.h>
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

/** Frequency-domain measurements of an impulse response: the magnitude at any frequency (a direct
    DFT, so no bin grid limits the resolution) and the notches and peaks of a response on a
    logarithmic grid. */
namespace testutil
{

/** The impulse response of an in-place stereo process (left, right, numSamples): settle samples of
    silence first, then an impulse of the given height on both channels, processed in blocks.
    Answers the left channel after the impulse, divided by the height. */
inline std::vector<float> impulseResponse (const std::function<void (float*, float*, int)>& process, int length,
                                           int blockSize = 256, int settle = 0, float height = 1.0f)
{
    std::vector<float> l ((size_t) (settle + length), 0.0f), r;
    l[(size_t) settle] = height;
    r = l;

    for (int start = 0; start < (int) l.size(); start += blockSize)
        process (l.data() + start, r.data() + start, std::min (blockSize, (int) l.size() - start));

    std::vector<float> h (l.begin() + settle, l.end());

    for (auto& v : h)
        v /= height;

    return h;
}

inline double magnitudeAt (const std::vector<float>& impulseResponse, double frequency, double sampleRate)
{
    const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    std::complex<double> sum;

    for (size_t n = 0; n < impulseResponse.size(); ++n)
        sum += (double) impulseResponse[n] * std::polar (1.0, -w * (double) n);

    return std::abs (sum);
}

inline double magnitudeDb (const std::vector<float>& h, double frequency, double sampleRate)
{
    return 20.0 * std::log10 (std::max (magnitudeAt (h, frequency, sampleRate), 1.0e-12));
}

/** Magnitude in dB of a second-order high-pass or low-pass section with cut-off fc and quality q
    designed through the bilinear transform with the cut-off prewarped (the framework's
    state-variable, Linkwitz-Riley and cookbook designs): the analog prototype at
    W = tan (pi f / fs) / tan (pi fc / fs). */
inline double secondOrderDb (double f, double fc, double q, double fs, bool highPass)
{
    const auto w = std::tan (juce::MathConstants<double>::pi * f / fs) / std::tan (juce::MathConstants<double>::pi * fc / fs);
    const auto denominator = (1.0 - w * w) * (1.0 - w * w) + w * w / (q * q);
    const auto numerator = highPass ? w * w * w * w : 1.0;
    return 10.0 * std::log10 (numerator / denominator);
}

/** Frequencies of the local minima below maxDb of the response between lo and hi, refined by a
    finer search around each grid minimum. */
inline std::vector<double> findNotches (const std::vector<float>& h, double sampleRate, double lo, double hi,
                                        double maxDb = -20.0, int points = 600)
{
    std::vector<double> freqs, mags;

    for (int i = 0; i < points; ++i)
    {
        const auto f = lo * std::pow (hi / lo, i / (double) (points - 1));
        freqs.push_back (f);
        mags.push_back (magnitudeDb (h, f, sampleRate));
    }

    std::vector<double> notches;

    for (size_t i = 1; i + 1 < freqs.size(); ++i)
    {
        if (mags[i] <= mags[i - 1] && mags[i] < mags[i + 1] && mags[i] < maxDb + 20.0)
        {
            // Golden-section refinement between the neighbours.
            auto a = freqs[i - 1], b = freqs[i + 1];

            for (int k = 0; k < 60; ++k)
            {
                const auto c = b - (b - a) * 0.618;
                const auto d = a + (b - a) * 0.618;

                if (magnitudeDb (h, c, sampleRate) < magnitudeDb (h, d, sampleRate))
                    b = d;
                else
                    a = c;
            }

            const auto f = 0.5 * (a + b);

            if (magnitudeDb (h, f, sampleRate) < maxDb)
                notches.push_back (f);
        }
    }

    return notches;
}

} // namespace testutil
