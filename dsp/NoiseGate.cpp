#include "NoiseGate.h"
#include "FastPow.h"
#include "VectorVersions.h"

#include "blocks/ParameterIds.h"

namespace bo::dsp
{

namespace id = bo::ids::denoise;

//==================================================================================================
BandDenoiser::BandDenoiser() = default;

void BandDenoiser::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    learnLength = (int) sampleRate;
    recomputeCoefficients();
    designBands();
}

void BandDenoiser::designBands()
{
    // The bands cover 20 Hz up to the top frequency (20 kHz, or 95 % of Nyquist at low rates) in
    // equal log steps; every band has the same Q, so neighbours meet at their -3 dB points.
    const auto fs = (float) sampleRate;
    const auto top = std::min (fs * 0.5f * 0.95f, 20000.0f);
    const auto octaves = std::log2 (top / 20.0f);
    const auto bandsPerOctave = (float) numBands / octaves;
    const auto q = 1.0f / (std::exp2 (1.0f / (2.0f * bandsPerOctave)) - std::exp2 (-1.0f / (2.0f * bandsPerOctave)));

    for (int j = 0; j < numBands; ++j)
        centres[(size_t) j] = juce::jlimit (20.0f, top, 20.0f * std::exp2 ((float) j / bandsPerOctave));

    for (int j = 0; j < numBands; ++j)
    {
        const auto bandPass = juce::IIRCoefficients::makeBandPass (sampleRate, centres[(size_t) j], q);
        coefficients.b0[(size_t) j] = bandPass.coefficients[0];
        coefficients.b1[(size_t) j] = bandPass.coefficients[1];
        coefficients.b2[(size_t) j] = bandPass.coefficients[2];
        coefficients.a1[(size_t) j] = bandPass.coefficients[3];
        coefficients.a2[(size_t) j] = bandPass.coefficients[4];
    }

    for (auto& c : channels)
    {
        c.floors.fill (initialFloor);
        c.gains.fill (0.0f);
        c.learnPeaks.fill (0.0f);
    }

    designed = true;
}

void BandDenoiser::recomputeCoefficients() noexcept
{
    const auto fs = (float) sampleRate;
    attackCoefficient = std::exp (-1.0f / (attackMs / 1000.0f * fs));
    releaseCoefficient = std::exp (-1.0f / (releaseMs / 1000.0f * fs));
}

void BandDenoiser::setSettings (float newThresholdDb, float newRatio, float newAttackMs, float newReleaseMs) noexcept
{
    thresholdDb = newThresholdDb;
    ratio = newRatio;

    if (newAttackMs != attackMs || newReleaseMs != releaseMs)
    {
        attackMs = newAttackMs;
        releaseMs = newReleaseMs;
        recomputeCoefficients();
    }
}

void BandDenoiser::process (float* left, float* right, int numSamples) noexcept
{
    if (! designed)
        designBands();

    // A request (re)starts the run here, on the audio thread, which owns the counter and peaks.
    if (learnRequest.exchange (false, std::memory_order_acq_rel))
    {
        learnCounter = 0;

        for (auto& c : channels)
            c.learnPeaks.fill (0.0f);

        learning.store (true, std::memory_order_release);
    }

    if (learning.load (std::memory_order_relaxed))
    {
        learnBlock (left, right, numSamples);
        return;
    }

    Expansion e;
    e.limitFactor = thresholdDb > -100.0f ? std::pow (10.0f, thresholdDb * 0.05f) : 0.0f;
    e.exponent = std::max (ratio, 1.0f);

    // A whole exponent (the default ratio is one) is raised by a few multiplications instead of
    // the general power's polynomials. Bases are kept at or above 2^(-125 / n), so no power
    // falls into denormals: the general power never returns less than about 2^-126 either.
    if (e.exponent <= 128.0f && e.exponent == std::floor (e.exponent))
    {
        e.wholeExponent = (int) e.exponent;
        e.smallestBase = std::exp2 (-125.0f / e.exponent);
    }

    if (vectorVersions::avx2Active())
        expandAvx2 (left, right, numSamples, e);
    else
        expandBaseline (left, right, numSamples, e);
}

template <bool wholeExponent>
void BandDenoiser::expand (float* left, float* right, int numSamples, const Expansion& e) noexcept
{
    auto& l = channels[0];
    auto& r = channels[1];

    for (int i = 0; i < numSamples; ++i)
    {
        alignas (16) BandArray yL, yR, targetL, targetR;
        bandTargets<wholeExponent> (l, left[i], e, yL, targetL);
        bandTargets<wholeExponent> (r, right[i], e, yR, targetR);

        // The gains move at the attack time when they rise and at the release time when they
        // fall. The two channels' sums are built in one loop, so that neither chain of
        // additions waits alone.
        float sumL = 0.0f, sumR = 0.0f;

        for (size_t j = 0; j < (size_t) numBands; ++j)
        {
            sumL += yL[j] * moveGain (l.gains[j], targetL[j]);
            sumR += yR[j] * moveGain (r.gains[j], targetR[j]);
        }

        left[i] = sumL;
        right[i] = sumR;
    }
}

void BandDenoiser::expandBaseline (float* left, float* right, int numSamples, const Expansion& e) noexcept
{
    if (e.wholeExponent > 0)
        expand<true> (left, right, numSamples, e);
    else
        expand<false> (left, right, numSamples, e);
}

BO_TARGET_AVX2 void BandDenoiser::expandAvx2 (float* left, float* right, int numSamples, const Expansion& e) noexcept
{
    if (e.wholeExponent > 0)
        expand<true> (left, right, numSamples, e);
    else
        expand<false> (left, right, numSamples, e);
}

void BandDenoiser::filterBands (Channel& c, float x, BandArray& y) const noexcept
{
    const auto& k = coefficients;

    for (int j = 0; j < numBands; ++j)
    {
        auto out = k.b0[(size_t) j] * x + c.s1[(size_t) j];
        out = std::abs (out) > 1.0e-8f ? out : 0.0f;   // decaying bands end at zero, not in denormals
        c.s1[(size_t) j] = k.b1[(size_t) j] * x - k.a1[(size_t) j] * out + c.s2[(size_t) j];
        c.s2[(size_t) j] = k.b2[(size_t) j] * x - k.a2[(size_t) j] * out;
        y[(size_t) j] = out;
    }
}

template <bool wholeExponent>
void BandDenoiser::bandTargets (Channel& c, float x, const Expansion& e, BandArray& y, BandArray& target) noexcept
{
    // Downward expansion per band: at or above its limit (floor times threshold) a band passes
    // with gain 1; below it the gain is (level / limit)^ratio, so it falls by ratio dB for every
    // dB the band is below its limit.
    filterBands (c, x, y);

    for (int j = 0; j < numBands; ++j)
    {
        const auto level = std::abs (y[(size_t) j]);
        const auto limit = e.limitFactor * c.floors[(size_t) j];
        const auto below = limit > level && limit > smallestFloor;
        target[(size_t) j] = below ? level / limit : 1.0f;   // the power of 1 is 1: at and above the limit
    }

    if constexpr (wholeExponent)
    {
        // target^n by squaring: the power so far in target, the base's square powers in p.
        alignas (16) BandArray p;
        auto n = e.wholeExponent;

        for (int j = 0; j < numBands; ++j)
        {
            p[(size_t) j] = std::max (target[(size_t) j], e.smallestBase);
            target[(size_t) j] = (n & 1) != 0 ? p[(size_t) j] : 1.0f;
        }

        for (n >>= 1; n != 0; n >>= 1)
        {
            for (int j = 0; j < numBands; ++j)
                p[(size_t) j] *= p[(size_t) j];

            if ((n & 1) != 0)
                for (int j = 0; j < numBands; ++j)
                    target[(size_t) j] *= p[(size_t) j];
        }
    }
    else
    {
        for (int j = 0; j < numBands; ++j)
            target[(size_t) j] = powUnit (target[(size_t) j], e.exponent);
    }
}

float BandDenoiser::moveGain (float& gain, float target) const noexcept
{
    const auto coefficient = target > gain ? attackCoefficient : releaseCoefficient;
    gain = target + (gain - target) * coefficient;
    return gain;
}

void BandDenoiser::learnBlock (float* left, float* right, int numSamples) noexcept
{
    // The whole block is silent, also the part after the run ends.
    float* io[2] = { left, right };

    for (int i = 0; i < numSamples; ++i)
    {
        if (learning.load (std::memory_order_relaxed))
        {
            for (size_t ch = 0; ch < channels.size(); ++ch)
            {
                auto& c = channels[ch];

                alignas (16) BandArray y;
                filterBands (c, io[ch][i], y);

                for (int j = 0; j < numBands; ++j)
                    c.learnPeaks[(size_t) j] = std::max (c.learnPeaks[(size_t) j], std::abs (y[(size_t) j]));
            }

            if (++learnCounter >= learnLength)
            {
                for (auto& c : channels)
                    for (int j = 0; j < numBands; ++j)
                    {
                        c.floors[(size_t) j] = std::max (c.learnPeaks[(size_t) j], smallestFloor);
                        c.learnPeaks[(size_t) j] = 0.0f;
                    }

                learnCounter = 0;
                learning.store (false, std::memory_order_release);
            }
        }

        left[i] = 0.0f;
        right[i] = 0.0f;
    }
}

//==================================================================================================
namespace
{
    const char* const listenedIds[] = { id::enabled, id::ratio, id::attack, id::release, id::filterBandThreshold };
}

NoiseGate::NoiseGate() : denoiser (std::make_unique<BandDenoiser>()), monoScratch (512, 0.0f) {}

NoiseGate::~NoiseGate() = default;

void NoiseGate::attach (juce::AudioProcessorValueTreeState* tree)
{
    listeners.listen (tree, {}, listenedIds);
    listeners.bind ({}, { { &ratio, id::ratio }, { &attack, id::attack }, { &release, id::release },
                          { &threshold, id::filterBandThreshold } });

    if (auto* raw = listeners.raw (id::enabled))
        storeValue (id::enabled, raw->load (std::memory_order_relaxed));
}

void NoiseGate::parameterChanged (const juce::String& parameterId, float newValue)
{
    storeValue (parameterId, newValue);
}

void NoiseGate::storeValue (const juce::String& parameterId, float value)
{
    if (parameterId == id::enabled)                  fader.setDesiredState (value > 0.5f);
    else if (parameterId == id::ratio)               ratio.setRawValue (value);
    else if (parameterId == id::attack)              attack.setRawValue (value);
    else if (parameterId == id::release)             release.setRawValue (value);
    else if (parameterId == id::filterBandThreshold) threshold.setRawValue (value);
}

void NoiseGate::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    fader.prepare (maximumBlockSize);

    for (auto* p : { &ratio, &attack, &release, &threshold })
        p->prepare (sampleRate, 0.006f);

    if (denoiser != nullptr)
    {
        denoiser->setSettings (threshold.getCurrentValue(), ratio.getCurrentValue(),
                               attack.getCurrentValue(), release.getCurrentValue());
        denoiser->prepare (sampleRate);
    }

    monoScratch.assign ((size_t) juce::jmax (1, maximumBlockSize), 0.0f);
}

void NoiseGate::startNoiseLearning() noexcept
{
    if (denoiser != nullptr)
        denoiser->requestLearning();
}

bool NoiseGate::isLearningNoise() const noexcept
{
    return denoiser != nullptr && denoiser->isLearning();
}

void NoiseGate::processStereo (float* left, float* right, int numSamples) noexcept
{
    process (left, right, numSamples);
}

void NoiseGate::processMono (float* samples, int numSamples) noexcept
{
    process (samples, nullptr, numSamples);
}

void NoiseGate::process (float* left, float* right, int numSamples) noexcept
{
    if (denoiser == nullptr)
        return;

    // A learning run goes on, and mutes, while the gate is switched off.
    if (! fader.prepareBlock (left, numSamples, right) && ! denoiser->isLearning())
        return;

    const bool metering = meteringEnabled.load (std::memory_order_relaxed);

    if (metering)
        storeBlockPeak (inputPeak, left, right, numSamples);

    denoiser->setSettings (threshold.skip (numSamples), ratio.skip (numSamples),
                           attack.skip (numSamples), release.skip (numSamples));

    if (right != nullptr)
    {
        denoiser->process (left, right, numSamples);
    }
    else
    {
        // The engine always works on two channels: a mono block's second one is silence whose
        // result is thrown away. Blocks longer than prepared go through in prepared-size pieces.
        const auto chunk = (int) monoScratch.size();

        for (int start = 0; start < numSamples; start += chunk)
        {
            const auto n = std::min (chunk, numSamples - start);
            std::fill (monoScratch.begin(), monoScratch.begin() + n, 0.0f);
            denoiser->process (left + start, monoScratch.data(), n);
        }
    }

    if (metering)
        storeBlockPeak (outputPeak, left, right, numSamples);

    fader.mixWithDry (left, numSamples, right);
}

} // namespace bo::dsp
