#include "Stft.h"
#include "FastMath.h"

#include <fftw3.h>
#include <cmath>
#include <mutex>

namespace bo::dsp::pitch
{

namespace
{
    /** FFTW's planner (and plan destruction) is not thread-safe: every instance plans under this. */
    std::mutex& plannerMutex()
    {
        static std::mutex m;
        return m;
    }

    fftwf_complex* asFftw (std::complex<float>* p) noexcept { return reinterpret_cast<fftwf_complex*> (p); }

    double besselI0 (double x) noexcept
    {
        // Power series; converges quickly for the window's arguments (x < 40).
        double sum = 1.0, term = 1.0;

        for (int k = 1; k < 200; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;

            if (term < sum * 1.0e-17)
                break;
        }

        return sum;
    }
}

//==================================================================================================
SplitRealFft::~SplitRealFft()
{
    release();
}

void SplitRealFft::release()
{
    std::lock_guard<std::mutex> lock (plannerMutex());

    if (forwardPlan != nullptr)  fftwf_destroy_plan (static_cast<fftwf_plan> (forwardPlan));
    if (inversePlan != nullptr)  fftwf_destroy_plan (static_cast<fftwf_plan> (inversePlan));
    if (bufferIn != nullptr)     fftwf_free (bufferIn);
    if (bufferOut != nullptr)    fftwf_free (bufferOut);

    forwardPlan = inversePlan = nullptr;
    bufferIn = bufferOut = nullptr;
    size = 0;
}

void SplitRealFft::setSize (int fftSize)
{
    fftSize = std::max (2, fftSize + (fftSize & 1));

    if (fftSize == size)
        return;

    release();

    const int half = fftSize / 2;
    preTwiddle.resize ((size_t) half);
    postTwiddle.resize ((size_t) half);

    for (int k = 0; k < half; ++k)
    {
        const double a = -juce::MathConstants<double>::twoPi * k / fftSize;
        const double b = -juce::MathConstants<double>::twoPi * (k + 0.5) / fftSize;
        preTwiddle[(size_t) k] = { (float) std::cos (a), (float) std::sin (a) };
        postTwiddle[(size_t) k] = { (float) std::cos (b), (float) std::sin (b) };
    }

    // Estimated plans: the same algorithm on every machine and run, whatever the load, so results
    // do not depend on timings taken while planning.
    std::lock_guard<std::mutex> lock (plannerMutex());
    bufferIn = reinterpret_cast<std::complex<float>*> (fftwf_malloc (sizeof (fftwf_complex) * (size_t) half));
    bufferOut = reinterpret_cast<std::complex<float>*> (fftwf_malloc (sizeof (fftwf_complex) * (size_t) half));
    forwardPlan = fftwf_plan_dft_1d (half, asFftw (bufferIn), asFftw (bufferOut), FFTW_FORWARD, FFTW_ESTIMATE);
    inversePlan = fftwf_plan_dft_1d (half, asFftw (bufferIn), asFftw (bufferOut), FFTW_BACKWARD, FFTW_ESTIMATE);
    size = fftSize;
}

void SplitRealFft::forward (const float* time, std::complex<float>* spectrum) noexcept
{
    // z[m] = (x[2m] + i x[2m+1]) w^m with w = exp (-2 pi i / F); Z = FFT_N (z), N = F / 2.
    // The even and odd halves E, O are recovered from Z and its mirror, and X[b] = E[b] + w^(b+1/2) O[b].
    const int n = size / 2;

    for (int m = 0; m < n; ++m)
        bufferIn[m] = multiply ({ time[2 * m], time[2 * m + 1] }, preTwiddle[(size_t) m]);

    fftwf_execute (static_cast<fftwf_plan> (forwardPlan));

    for (int b = 0; b < n; ++b)
    {
        const auto z = bufferOut[b];
        const auto mirror = std::conj (bufferOut[n - 1 - b]);
        const auto even = (z + mirror) * 0.5f;
        const auto difference = z - mirror;
        const std::complex<float> odd (difference.imag() * 0.5f, -difference.real() * 0.5f); // difference * -i / 2
        spectrum[b] = even + multiply (odd, postTwiddle[(size_t) b]);
    }
}

void SplitRealFft::inverse (const std::complex<float>* spectrum, float* time) noexcept
{
    // The reverse of forward: X[N + b] = conj (X[N - 1 - b]) = E[b] - w^(b+1/2) O[b].
    const int n = size / 2;
    const float scale = 1.0f / (float) n;

    for (int b = 0; b < n; ++b)
    {
        const auto x = spectrum[b];
        const auto mirror = std::conj (spectrum[n - 1 - b]);
        const auto even = (x + mirror) * 0.5f;
        const auto odd = multiplyConjugate (x - mirror, postTwiddle[(size_t) b]) * 0.5f;
        bufferIn[b] = even + std::complex<float> (-odd.imag(), odd.real()); // even + i odd
    }

    fftwf_execute (static_cast<fftwf_plan> (inversePlan));

    for (int m = 0; m < n; ++m)
    {
        const auto z = multiplyConjugate (bufferOut[m], preTwiddle[(size_t) m]) * scale;
        time[2 * m] = z.real();
        time[2 * m + 1] = z.imag();
    }
}

int SplitRealFft::fastSizeAtLeast (int minimumSize) noexcept
{
    for (int candidate = std::max (2, minimumSize);; ++candidate)
    {
        if ((candidate & 1) != 0)
            continue;

        int rest = candidate;

        for (int p : { 2, 3, 5 })
            while (rest % p == 0)
                rest /= p;

        if (rest == 1)
            return candidate;
    }
}

//==================================================================================================
double Stft::mainLobeHalfWidth (int length, int hop) noexcept
{
    const double overlap = (double) length / (double) std::max (1, hop);
    return std::max (1.0, 0.5 * overlap + 0.5);
}

std::vector<float> Stft::kaiserWindow (int length, int hop)
{
    // The main lobe (to the first zero) spans about sqrt (1 + (beta / pi)^2) bins on each side.
    // Matching it to the overlap (half the overlap factor plus half a bin) keeps the side lobes
    // low while neighbouring frames still overlap well; no overlap gives the rectangular window.
    const double halfWidth = mainLobeHalfWidth (length, hop);
    const double beta = juce::MathConstants<double>::pi * std::sqrt (halfWidth * halfWidth - 1.0);
    const double norm = besselI0 (beta);

    std::vector<float> w ((size_t) length);

    for (int i = 0; i < length; ++i)
    {
        const double r = 2.0 * (i + 0.5) / length - 1.0;
        w[(size_t) i] = (float) (besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / norm);
    }

    return w;
}

void Stft::configure (int newChannels, int newBlock, int newInterval, int extraHistory)
{
    block = std::max (2, newBlock);
    interval = juce::jlimit (1, block, newInterval);

    auto newShape = std::make_shared<Shape>();
    newShape->fft.setSize (SplitRealFft::fastSizeAtLeast (block));
    newShape->analysisWindow = kaiserWindow (block, interval);

    // Window-sum normalisation: a point at phase j of the hop is covered by the frames' window
    // points j, j + I, j + 2I, ...; dividing the synthesis window by the sum of their squares
    // makes analysis followed by synthesis the identity.
    const auto& analysisWindow = newShape->analysisWindow;
    std::vector<double> sums ((size_t) interval, 0.0);

    for (int i = 0; i < block; ++i)
        sums[(size_t) (i % interval)] += (double) analysisWindow[(size_t) i] * analysisWindow[(size_t) i];

    newShape->synthesisWindow.resize ((size_t) block);

    for (int i = 0; i < block; ++i)
    {
        const auto s = sums[(size_t) (i % interval)];
        newShape->synthesisWindow[(size_t) i] = s > 1.0e-20 ? (float) (analysisWindow[(size_t) i] / s) : 0.0f;
    }

    newShape->timeScratch.assign ((size_t) newShape->fft.getSize(), 0.0f);
    shape = std::move (newShape);
    channels = std::max (1, newChannels);
    allocateBuffers (extraHistory);
}

void Stft::configureLike (const Stft& other, int newChannels, int extraHistory)
{
    jassert (other.shape != nullptr);
    shape = other.shape;
    block = other.block;
    interval = other.interval;
    channels = std::max (1, newChannels);
    allocateBuffers (extraHistory);
}

void Stft::allocateBuffers (int extraHistory)
{
    historyLength = block + std::max (0, extraHistory) + interval;
    history.assign ((size_t) channels * (size_t) historyLength, 0.0f);

    outputLength = block + interval + 1;
    output.assign ((size_t) channels * (size_t) outputLength, 0.0f);

    spectra.assign ((size_t) channels * (size_t) getBins(), {});

    reset();
}

void Stft::reset() noexcept
{
    std::fill (history.begin(), history.end(), 0.0f);
    std::fill (output.begin(), output.end(), 0.0f);
    std::fill (spectra.begin(), spectra.end(), std::complex<float>());
    inputPosition = stashedPosition = 0;
    outputRead = 0;
}

void Stft::writeInput (const float* const* data, int start, int count) noexcept
{
    if (count <= 0)
        return;

    const int kept = std::min (count, historyLength);
    const int skipped = count - kept;
    auto write = (int) ((inputPosition + skipped) % historyLength);

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* ring = history.data() + (size_t) ch * (size_t) historyLength;
        const auto* src = data[ch] + start + skipped;
        int w = write;

        for (int i = 0; i < kept; ++i)
        {
            ring[w] = src[i];

            if (++w == historyLength)
                w = 0;
        }
    }

    inputPosition += count;
}

void Stft::analyse (int ch, int offset, std::complex<float>* bins) noexcept
{
    const auto* ring = history.data() + (size_t) ch * (size_t) historyLength;
    const auto first = stashedPosition - offset - block;
    const auto start = (int) (((first % historyLength) + historyLength) % historyLength);

    // The frame is turned so that its centre falls on time 0: its first half goes to the end of
    // the transform, negated (the half-bin-shifted transform repeats every F samples with the
    // opposite sign, so this is an exact time shift).
    const int size = shape->fft.getSize(), half = block / 2;
    auto* frame = shape->timeScratch.data();
    std::fill (frame + (block - half), frame + (size - half), 0.0f);

    // Frame samples from .. from + count - 1, windowed and signed, to `to`; in runs that end
    // where the history ring wraps.
    auto place = [&] (int from, int count, float* to, float sign)
    {
        auto r = start + from;
        r -= r >= historyLength ? historyLength : 0;

        for (int done = 0; done < count;)
        {
            const int run = std::min (count - done, historyLength - r);
            const auto* w = shape->analysisWindow.data() + from + done;

            for (int k = 0; k < run; ++k)
                to[done + k] = sign * ring[r + k] * w[k];

            done += run;
            r = 0;
        }
    };

    place (0, half, frame + (size - half), -1.0f);
    place (half, block - half, frame, 1.0f);
    shape->fft.forward (frame, bins);
}

void Stft::synthesise (int ch, int ahead, const std::complex<float>* bins) noexcept
{
    shape->fft.inverse (bins, shape->timeScratch.data());

    auto* ring = output.data() + (size_t) ch * (size_t) outputLength;
    const auto start = (outputRead + juce::jlimit (0, interval, ahead)) % outputLength;

    // Turned back: the frame's first half lies, negated, at the end of the transform. Frame
    // samples from .. from + count - 1 are windowed and added, in runs that end where the
    // output ring wraps.
    const int size = shape->fft.getSize(), half = block / 2;
    const auto* frame = shape->timeScratch.data();

    auto add = [&] (int from, int count, const float* source, float sign)
    {
        auto w = start + from;
        w -= w >= outputLength ? outputLength : 0;

        for (int done = 0; done < count;)
        {
            const int run = std::min (count - done, outputLength - w);
            const auto* window = shape->synthesisWindow.data() + from + done;

            for (int k = 0; k < run; ++k)
                ring[w + k] += sign * source[done + k] * window[k];

            done += run;
            w = 0;
        }
    };

    add (0, half, frame + (size - half), -1.0f);
    add (half, block - half, frame, 1.0f);
}

void Stft::advanceOutput() noexcept
{
    for (int ch = 0; ch < channels; ++ch)
        output[(size_t) ch * (size_t) outputLength + (size_t) outputRead] = 0.0f;

    if (++outputRead == outputLength)
        outputRead = 0;
}

void Stft::readOutputs (float* const* destinations, int offset, int count) noexcept
{
    // In runs that end where the output ring wraps; each consumed run is cleared.
    for (int done = 0; done < count;)
    {
        const int run = std::min (count - done, outputLength - outputRead);

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* ring = output.data() + (size_t) ch * (size_t) outputLength + (size_t) outputRead;
            std::copy (ring, ring + run, destinations[ch] + offset + done);
            std::fill (ring, ring + run, 0.0f);
        }

        done += run;
        outputRead += run;
        outputRead -= outputRead == outputLength ? outputLength : 0;
    }
}

} // namespace bo::dsp::pitch
