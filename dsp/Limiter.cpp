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
    line.prepare ({ sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 2 });
    line.setMaximumDelayInSamples (delay + 1);
    line.setDelay ((float) delay);
    line.reset();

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
    float* io[2] = { left, right };
    float* ahead[2] = { aheadLeft.data(), aheadRight.data() };
    const bool delayed = lookAhead.load (std::memory_order_relaxed) > 0;

    for (int ch = 0; ch < 2; ++ch)
    {
        if (io[ch] == nullptr)
            continue;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = finiteOrZero (io[ch][i]);
            ahead[ch][i] = x;

            if (delayed)
            {
                io[ch][i] = finiteOrZero (line.popSample (ch)); // at the delay set in prepare
                line.pushSample (ch, x);
            }
            else
            {
                io[ch][i] = x;
            }
        }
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

    for (int i = 0; i < numSamples; ++i)
    {
        // Peak envelope of the undelayed input: instant attack, release with r.
        const auto x = right != nullptr ? std::max (std::abs (aheadLeft[(size_t) i]), std::abs (aheadRight[(size_t) i]))
                                        : std::abs (aheadLeft[(size_t) i]);
        envelope = x > envelope ? x : envelope * r + (1.0f - r) * x;

        if (! (std::isfinite (envelope) && envelope >= 0.0f))
            envelope = 0.0f;

        const auto target = (envelope > t && envelope > 0.0f) ? juce::jlimit (0.0f, 1.0f, t / envelope) : 1.0f;
        gain = target < gain ? (1.0f - a) * target + a * gain
                             : r * gain + (1.0f - r) * target;
        gain = std::isfinite (gain) ? juce::jlimit (0.0f, 1.0f, gain) : 1.0f;

        // The look-ahead gives the attack 1.5 ms to reach the target; what it has not caught by
        // the time the peak leaves the delay is held at the threshold here, so the output never
        // goes above the threshold (times make-up).
        const auto delayedPeak = right != nullptr ? std::max (std::abs (left[i]), std::abs (right[i])) : std::abs (left[i]);
        const auto applied = delayedPeak * gain > t ? t / delayedPeak : gain;

        left[i] *= applied * m;

        if (right != nullptr)
            right[i] *= applied * m;
    }

    if (metering)
        storeBlockPeak (outputPeak, left, right, numSamples);

    fader.mixWithDry (left, numSamples, right);
}

} // namespace bo::dsp
