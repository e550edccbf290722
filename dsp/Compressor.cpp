#include "Compressor.h"

#include "blocks/ParameterIds.h"

namespace bo::dsp
{

namespace id = bo::ids::compressor; // parameter suffixes

namespace
{
    // Parameter suffixes, in the order the listeners are added.
    const char* const suffixes[] = { id::threshold, id::ratio, id::attack, id::release, id::makeup, id::autoMakeup,
                                     id::enabled, id::knee, id::feedforwardBackward, id::peakRms, id::parallelMix,
                                     id::programRelease, id::autoAttack };

    constexpr float dbPerNeper = 8.6858896f;     // 20 / ln 10
    constexpr float nepersPerDb = 0.11512925f;   // ln 10 / 20

    float dbToGainOrZero (float db) noexcept { return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f; }
}

Compressor::Compressor()
{
    envelope.setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType::peak);
}

Compressor::~Compressor() = default;

void Compressor::attach (juce::AudioProcessorValueTreeState* tree, const juce::String& newPrefix)
{
    prefix = newPrefix;
    listeners.listen (tree, prefix, suffixes);
    listeners.bind (prefix, { { &threshold, id::threshold }, { &ratio, id::ratio }, { &attack, id::attack },
                              { &release, id::release }, { &makeup, id::makeup }, { &knee, id::knee },
                              { &feedforwardBackward, id::feedforwardBackward }, { &peakRms, id::peakRms },
                              { &parallelMix, id::parallelMix } });

    listeners.pullValues ([this] (int index, float value) { storeValue (suffixes[index], value); });

    updateMakeup();
}

void Compressor::parameterChanged (const juce::String& parameterId, float newValue)
{
    // Found among the ids stored at attach time: a host may automate from its audio thread,
    // where no string is built.
    if (const auto index = listeners.indexOf (parameterId); index >= 0)
        storeValue (suffixes[index], newValue);
}

void Compressor::storeValue (const char* suffix, float value)
{
    // The envelope's times are set on the audio thread only (it reads them every sample), so
    // attack and release only store their values here.
    if (sameId (suffix, id::threshold))                { threshold.setRawValue (value); updateMakeup(); }
    else if (sameId (suffix, id::ratio))               { ratio.setRawValue (value); updateMakeup(); }
    else if (sameId (suffix, id::attack))              attack.setRawValue (value);
    else if (sameId (suffix, id::release))             release.setRawValue (value);
    else if (sameId (suffix, id::makeup))              { makeupSettingDb.exchange (value); updateMakeup(); }
    else if (sameId (suffix, id::autoMakeup))          { autoMakeup.exchange (value > 0.5f); updateMakeup(); }
    else if (sameId (suffix, id::enabled))             fader.setDesiredState (value > 0.5f);
    else if (sameId (suffix, id::knee))                knee.setRawValue (value);
    else if (sameId (suffix, id::feedforwardBackward)) feedforwardBackward.setRawValue (value);
    else if (sameId (suffix, id::peakRms))             peakRms.setRawValue (value);
    else if (sameId (suffix, id::parallelMix))         parallelMix.setRawValue (value);
    else if (sameId (suffix, id::programRelease))      programRelease.exchange (value > 0.5f);
    else if (sameId (suffix, id::autoAttack))          autoAttack.exchange (value > 0.5f);
}

void Compressor::updateMakeup() noexcept
{
    // Auto makeup restores half of the reduction a full-scale signal would get.
    const auto r = ratio.getModulatedValue();
    const auto makeupDb = autoMakeup.load() ? (1.0f - 1.0f / r) * std::abs (threshold.getModulatedValue()) * 0.5f
                                            : makeupSettingDb.load();
    makeup.setRawValue (makeupDb);
    makeupGain.exchange (dbToGainOrZero (makeup.getModulatedValue()));
}

float Compressor::gainReductionDb (float x, float t, float r, float w) noexcept
{
    const auto slope = 1.0f - 1.0f / r;

    if (w > 0.0f)
    {
        if (x < t - w * 0.5f)
            return 0.0f;

        if (x <= t + w * 0.5f)
        {
            const auto d = x - t + w * 0.5f;
            return d * d / (2.0f * w) * slope;
        }

        return (x - t) * slope;
    }

    return x <= t ? 0.0f : (x - t) * slope;
}

float Compressor::thresholdLevel (float thresholdDb) noexcept
{
    return dbToGainOrZero (thresholdDb);
}

void Compressor::setEnvelopeTimes (float attackMs, float releaseMs) noexcept
{
    // The filter takes an exp per change; the times change only when a parameter or the
    // program-dependent release moves.
    if (attackMs != envelopeAttackMs)
    {
        envelopeAttackMs = attackMs;
        envelope.setAttackTime (attackMs);
    }

    if (releaseMs != envelopeReleaseMs)
    {
        envelopeReleaseMs = releaseMs;
        envelope.setReleaseTime (releaseMs);
    }
}

void Compressor::prepare (double newSampleRate, int maximumBlockSize)
{
    prepared = false;
    sampleRate = newSampleRate;
    fader.prepare (maximumBlockSize);

    for (auto* p : { &threshold, &ratio, &attack, &release, &knee, &makeup, &feedforwardBackward, &peakRms, &parallelMix })
        p->prepare (sampleRate, 0.006f);

    envelope.prepare ({ sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 1 });
    envelope.reset();
    envelopeAttackMs = envelopeReleaseMs = -1.0f;
    setEnvelopeTimes (attack.getCurrentValue(), release.getCurrentValue());

    rmsWindow = juce::jlimit (1, ringCapacity, (int) (0.003 * sampleRate));
    ring.fill (0.0f);
    ringIndex = 0;
    ringSum = 0.0f;

    lastGain = 1.0f;
    previousLevel = 0.0f;
    programState = 0.0f;
    prepared = true;
}

float Compressor::computeGain (float d, const DetectorSettings& s, bool useProgramRelease, bool useAutoAttack) noexcept
{
    // Detector: feed-forward sees the input, feedback the input times the last gain (what the
    // output was before makeup), blended.
    // Pure feed-forward (the default) is d itself for any finite d: then the detector does not
    // wait for the previous sample's gain, and consecutive samples' gain computations overlap.
    const auto v = s.feedback == 0.0f && std::isfinite (d) ? d
                                                           : std::abs (d * lastGain * s.feedback + d * (1.0f - s.feedback));

    // Running RMS over the last rmsWindow squared values.
    const auto squared = v * v;
    ringSum = ringSum - ring[(size_t) ringIndex] + squared;
    ring[(size_t) ringIndex] = squared;

    if (++ringIndex >= rmsWindow)
        ringIndex = 0;

    const auto rms = std::sqrt (std::max (ringSum, 0.0f) / (float) rmsWindow);

    const auto level = rms * s.peakRms + v * (1.0f - s.peakRms);

    // Program release: the release stretches up to five times its setting after one second
    // above the threshold and returns over two seconds below it.
    auto releaseMs = s.releaseMs;

    if (useProgramRelease)
    {
        const auto fs = (float) sampleRate;
        programState = level > s.threshold ? std::min (1.0f, programState + 1.0f / fs)
                                           : std::max (0.0f, programState - 0.5f / fs);
        releaseMs = s.releaseMs * 5.0f * programState + s.releaseMs * (1.0f - programState);
    }

    // Auto attack: a jump in level (a pick attack) gets a three times faster attack.
    const auto attackMs = (useAutoAttack && level - previousLevel > 0.01f) ? s.attackMs * 0.3f : s.attackMs;
    previousLevel = level;

    setEnvelopeTimes (attackMs, releaseMs);
    const auto e = envelope.processSample (0, level) + 0.00001f;

    // The gain computer's ramps step on every sample (retargeted once per block).
    const auto t = threshold.nextStep(), r = ratio.nextStep(), w = knee.nextStep();

    // An envelope clearly below the knee gets no reduction, so its gain is exactly 1: the
    // logarithm and the power are left out there.
    if (e < levelBelowKnee (t, w))
    {
        lastGain = 1.0f;
        return 1.0f;
    }

    // 20 log10 e and 10^(-reduction / 20) through the natural logarithm and exponential, which
    // cost about half of log10 and pow; they agree with them to within a few float roundings.
    const auto levelDb = e > 0.0f ? std::max (-100.0f, dbPerNeper * std::log (e)) : -100.0f;
    const auto reduction = gainReductionDb (levelDb, t, r, w);
    const auto gain = -reduction > -100.0f ? std::exp (-reduction * nepersPerDb) : 0.0f;
    lastGain = gain;
    return gain;
}

float Compressor::levelBelowKnee (float thresholdDb, float kneeDb) noexcept
{
    if (thresholdDb != kneeEdgeThresholdDb || kneeDb != kneeEdgeKneeDb)
    {
        kneeEdgeThresholdDb = thresholdDb;
        kneeEdgeKneeDb = kneeDb;

        // The linear level of the knee's lower edge (the threshold without a knee), lowered by
        // 0.01 % so that the rounding of the logarithm can never put a level below it on or
        // above the edge in dB.
        const auto edgeDb = kneeDb > 0.0f ? thresholdDb - kneeDb * 0.5f : thresholdDb;
        kneeEdgeLevel = std::pow (10.0f, edgeDb * 0.05f) * 0.9999f;
    }

    return kneeEdgeLevel;
}

void Compressor::retargetGainComputer() noexcept
{
    threshold.retarget();
    ratio.retarget();
    knee.retarget();
}

void Compressor::processStereo (float* left, float* right, int numSamples) noexcept
{
    if (! prepared || ! fader.prepareBlock (left, numSamples, right))
        return;

    // The detector's parameters are taken once per block; the gain computer steps its own ramps.
    DetectorSettings s;
    s.feedback = feedforwardBackward.skip (numSamples);
    s.peakRms = peakRms.skip (numSamples);
    s.releaseMs = release.skip (numSamples);
    s.attackMs = attack.skip (numSamples);
    s.threshold = thresholdLevel (threshold.skip (numSamples));
    s.mix = parallelMix.skip (numSamples);

    const bool useProgramRelease = programRelease.load();
    const bool useAutoAttack = autoAttack.load();
    const auto wetGain = makeupGain.load (std::memory_order_relaxed) * s.mix;
    retargetGainComputer();
    float d = 0.0f, out = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto l = left[i], r = right[i];
        d = std::max (std::abs (l), std::abs (r));
        const auto g = computeGain (d, s, useProgramRelease, useAutoAttack);

        left[i] = g * l * wetGain + l * (1.0f - s.mix);
        right[i] = g * r * wetGain + r * (1.0f - s.mix);
        out = std::max (std::abs (left[i]), std::abs (right[i]));
    }

    if (numSamples > 0)
    {
        inputPeak.store (d, std::memory_order_relaxed);
        outputPeak.store (out, std::memory_order_relaxed);
    }

    fader.mixWithDry (left, numSamples, right);
}

void Compressor::processMono (float* samples, int numSamples) noexcept
{
    // Like stereo, the compressor keeps compressing through its fade-out, so switching it off
    // crossfades the compressed signal into the dry one.
    if (! prepared || ! fader.prepareBlock (samples, numSamples, nullptr))
        return;

    const bool useProgramRelease = programRelease.load();
    const bool useAutoAttack = autoAttack.load();
    const auto makeupLinear = makeupGain.load (std::memory_order_relaxed);
    float d = 0.0f, out = 0.0f;

    // Every ramp steps per sample; the modulated values they head for hold for the block.
    for (auto* p : { &feedforwardBackward, &peakRms, &release, &attack, &parallelMix })
        p->retarget();

    retargetGainComputer();

    for (int i = 0; i < numSamples; ++i)
    {
        DetectorSettings s;
        s.feedback = feedforwardBackward.nextStep();
        s.peakRms = peakRms.nextStep();
        s.threshold = thresholdLevel (threshold.nextStep());
        s.releaseMs = release.nextStep();
        s.attackMs = attack.nextStep();
        s.mix = parallelMix.nextStep();

        const auto x = samples[i];
        d = std::abs (x);
        const auto g = computeGain (d, s, useProgramRelease, useAutoAttack);
        samples[i] = g * x * makeupLinear * s.mix + x * (1.0f - s.mix);
        out = std::abs (samples[i]);
    }

    if (numSamples > 0)
    {
        inputPeak.store (d, std::memory_order_relaxed);
        outputPeak.store (out, std::memory_order_relaxed);
    }

    fader.mixWithDry (samples, numSamples, nullptr);
}

} // namespace bo::dsp
