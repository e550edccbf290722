#include "Limiter.h"

#include "blocks/ParameterIds.h"

namespace bo::dsp
{

namespace id = bo::ids::limiter;

namespace
{
    const char* const listenedIds[] = { id::threshold, id::attack, id::release, id::makeup, id::enabled };

    float dbToGainOrZero (float db) noexcept { return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f; }

    /** One-pole coefficient for a time in ms: the distance to the target shrinks by 1/e per time. */
    float timeCoefficient (float ms, float sampleRate) noexcept { return std::exp (-1.0f / (ms * sampleRate / 1000.0f)); }

    float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
}

Limiter::Limiter() = default;
Limiter::~Limiter() = default;

void Limiter::attach (juce::AudioProcessorValueTreeState* tree)
{
    listeners.listen (tree, {}, listenedIds);
    listeners.bind ({}, { { &threshold, id::threshold }, { &attack, id::attack }, { &release, id::release },
                          { &makeup, id::makeup } });

    if (auto* raw = listeners.raw (id::enabled))
        storeValue (id::enabled, raw->load (std::memory_order_relaxed));
}

void Limiter::parameterChanged (const juce::String& parameterId, float newValue)
{
    storeValue (parameterId, newValue);
}

void Limiter::storeValue (const juce::String& parameterId, float value)
{
    // The linear threshold and the time coefficients are derived on the audio thread, per block.
    if (parameterId == id::threshold)      threshold.setRawValue (value);
    else if (parameterId == id::attack)    attack.setRawValue (value);
    else if (parameterId == id::release)   release.setRawValue (value);
    else if (parameterId == id::makeup)    makeup.setRawValue (value);
    else if (parameterId == id::enabled)   fader.setDesiredState (value > 0.5f);
}

void Limiter::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    fader.prepare (maximumBlockSize);

    const auto delay = lookAheadFor (sampleRate);
    lookAhead.store (delay, std::memory_order_relaxed);

    for (int ch = 0; ch < 2; ++ch)
    {
        delayRing[ch].assign ((size_t) juce::jmax (1, delay), 0.0f);
        ringPosition[ch] = 0;
    }

    const auto size = (size_t) juce::jmax (1, maximumBlockSize);
    aheadLeft.assign (size, 0.0f);
    aheadRight.assign (size, 0.0f);

    for (auto* p : { &threshold, &attack, &release, &makeup })
        p->prepare (sampleRate, 0.006f);

    envelope = 0.0f;
    gain = 1.0f;
}

void Limiter::processStereo (float* left, float* right, int numSamples) noexcept
{
    process (left, right, numSamples);
}

void Limiter::processMono (float* samples, int numSamples) noexcept
{
    process (samples, nullptr, numSamples);
}

void Limiter::delayBlock (float* left, float* right, int numSamples) noexcept
{
    // Keeps the undelayed (finite) input for the envelope and replaces the block by the input of
    // lookAhead samples ago: read before write, so a delay of L returns the sample L steps back.
    // The ring holds finite samples only, so what it returns needs no test.
    float* io[2] = { left, right };
    float* ahead[2] = { aheadLeft.data(), aheadRight.data() };
    const auto delay = lookAhead.load (std::memory_order_relaxed);

    for (int ch = 0; ch < 2; ++ch)
    {
        if (io[ch] == nullptr)
            continue;

        auto* data = io[ch];
        auto* undelayed = ahead[ch];

        for (int i = 0; i < numSamples; ++i)
            undelayed[i] = finiteOrZero (data[i]);

        if (delay <= 0)
        {
            std::copy (undelayed, undelayed + numSamples, data);
            continue;
        }

        auto* ring = delayRing[ch].data();
        auto position = ringPosition[ch];

        for (int i = 0; i < numSamples; ++i)
        {
            data[i] = ring[position];
            ring[position] = undelayed[i];

            if (++position == delay)
                position = 0;
        }

        ringPosition[ch] = position;
    }
}

void Limiter::process (float* left, float* right, int numSamples) noexcept
{
    // Blocks longer than prepared go through in prepared-size pieces.
    const auto chunk = (int) aheadLeft.size();

    if (chunk == 0)
        return;

    if (numSamples > chunk)
    {
        for (int start = 0; start < numSamples; start += chunk)
            process (left + start, right != nullptr ? right + start : nullptr, std::min (chunk, numSamples - start));

        return;
    }

    const bool metering = meteringEnabled.load (std::memory_order_relaxed);

    if (metering)
        storeBlockPeak (inputPeak, left, right, numSamples);

    // The delay runs whatever the fader does, so the dry path is as late as the limited one.
    delayBlock (left, right, numSamples);

    if (! fader.prepareBlock (left, numSamples, right))
    {
        envelope = 0.0f;
        gain = 1.0f;
        return;
    }

    const auto fs = (float) sampleRate;
    const auto t = dbToGainOrZero (threshold.skip (numSamples));
    const auto a = timeCoefficient (std::max (0.01f, attack.skip (numSamples)), fs);
    const auto r = timeCoefficient (std::max (0.1f, release.skip (numSamples)), fs);
    const auto m = dbToGainOrZero (makeup.skip (numSamples));

    // The envelope and the gain live in registers for the block (the output samples could
    // otherwise alias them and force a store per sample).
    auto env = envelope, g = gain;
    const auto* aheadL = aheadLeft.data();
    const auto* aheadR = aheadRight.data();

    for (int i = 0; i < numSamples; ++i)
    {
        // Peak envelope of the undelayed input: instant attack, release with r.
        const auto x = right != nullptr ? std::max (std::abs (aheadL[i]), std::abs (aheadR[i]))
                                        : std::abs (aheadL[i]);
        env = x > env ? x : env * r + (1.0f - r) * x;

        if (! (std::isfinite (env) && env >= 0.0f))
            env = 0.0f;

        const auto target = (env > t && env > 0.0f) ? juce::jlimit (0.0f, 1.0f, t / env) : 1.0f;
        g = target < g ? (1.0f - a) * target + a * g
                       : r * g + (1.0f - r) * target;
        g = std::isfinite (g) ? juce::jlimit (0.0f, 1.0f, g) : 1.0f;

        // The look-ahead gives the attack 1.5 ms to reach the target; what it has not caught by
        // the time the peak leaves the delay is held at the threshold here, so the output never
        // goes above the threshold (times make-up).
        const auto delayedPeak = right != nullptr ? std::max (std::abs (left[i]), std::abs (right[i])) : std::abs (left[i]);
        const auto applied = delayedPeak * g > t ? t / delayedPeak : g;

        left[i] *= applied * m;

        if (right != nullptr)
            right[i] *= applied * m;
    }

    envelope = env;
    gain = g;

    if (metering)
        storeBlockPeak (outputPeak, left, right, numSamples);

    fader.mixWithDry (left, numSamples, right);
}

} // namespace bo::dsp
