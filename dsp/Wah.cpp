/*
 * Sweeps a band-pass filter by a pedal position and blends it with the dry signal. Callbacks and
 * attach hand over targets; process moves the centre frequency and redesigns both filters every
 * few samples through updateCoefficients, then filters sample by sample. The two channels share
 * the design but keep separate filter states. prepare must run before audio, since the design and
 * its frequency limit depend on the sample rate.
 */
#include "Wah.h"

#include "blocks/ParameterIds.h"

namespace bo::dsp
{

namespace id = bo::ids::wah; // parameter suffixes

namespace
{
    // parameterChanged indexes this list with the position the listener set reports, so both must
    // keep the same order.
    const char* const suffixes[] = { id::position, id::q, id::minFreq, id::maxFreq, id::mix, id::enabled };
    constexpr int updateInterval = 8;
}

// Six coefficients with b0 = a0 = 1 make a second-order pass-through, the same order as the
// band-pass that replaces it.
Wah::Wah()
    : filterLeft (new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f)),
      filterRight (new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f))
{
    updateCoefficients();
}

Wah::~Wah() = default;

void Wah::attach (juce::AudioProcessorValueTreeState* tree, const juce::String& newPrefix)
{
    prefix = newPrefix;
    listeners.listen (tree, prefix, suffixes);
    listeners.bind (prefix, { { &position, id::position }, { &q, id::q }, { &minFreq, id::minFreq },
                              { &maxFreq, id::maxFreq }, { &mix, id::mix } });

    // The on/off switch has no ModulatedParameter to bind, so its present value goes to the fader
    // here.
    if (auto* raw = listeners.raw (prefix + id::enabled))
        fader.setDesiredState (raw->load() > 0.5f);
}

void Wah::parameterChanged (const juce::String& parameterId, float newValue)
{
    const auto index = listeners.indexOf (parameterId);

    if (index < 0)
        return;

    const char* const suffix = suffixes[index];

    if (sameId (suffix, id::position))       position.setRawValue (newValue);
    else if (sameId (suffix, id::q))         q.setRawValue (newValue);
    else if (sameId (suffix, id::minFreq))   minFreq.setRawValue (newValue);
    else if (sameId (suffix, id::maxFreq))   maxFreq.setRawValue (newValue);
    else if (sameId (suffix, id::mix))       mix.setRawValue (newValue);
    else if (sameId (suffix, id::enabled))   fader.setDesiredState (newValue > 0.5f);
}

void Wah::updateCoefficients() noexcept
{
    const auto m1 = minFreq.getNextValue();
    const auto p = position.getNextValue();
    const auto hi = maxFreq.getNextValue();
    const auto m2 = minFreq.getNextValue();
    // Position 0.5 between 400 and 2500 Hz aims at 2100 * 0.5 + 400 = 1450 Hz; from a centre of
    // 1000 Hz one call then moves to 145 + 900 = 1045 Hz.
    const auto target = (hi - m2) * p + m1;

    // One-pole glide towards the target, held between 20 Hz and just below the Nyquist frequency
    // (20 kHz at the usual rates) so the design stays valid at every sample rate.
    centre = juce::jlimit (20.0f, maximumCentre (sampleRate), target * 0.1f + centre * 0.9f);

    const auto design = juce::dsp::IIR::ArrayCoefficients<float>::makeBandPass (sampleRate, centre, q.getNextValue());
    *filterLeft.coefficients = design;
    *filterRight.coefficients = design;
}

void Wah::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    fader.prepare (maximumBlockSize);

    for (auto* p : { &position, &q, &minFreq, &maxFreq, &mix })
        p->prepare (sampleRate, 0.006f);

    // Needs the new sampleRate set above. The centre is not reset, so it glides on from its last
    // value.
    updateCoefficients();
    filterLeft.reset();
    filterRight.reset();
}

void Wah::processStereo (float* left, float* right, int numSamples) noexcept
{
    process (left, right, numSamples);
}

void Wah::processMono (float* samples, int numSamples) noexcept
{
    process (samples, nullptr, numSamples);
}

void Wah::process (float* left, float* right, int numSamples) noexcept
{
    if (! fader.prepareBlock (left, numSamples, right))
        return;

    const bool metering = meteringEnabled.load (std::memory_order_relaxed);

    if (metering)
        storeBlockPeak (inputPeak, left, right, numSamples);

    // The mix moves on by the whole block at once, and one share holds for all its samples.
    const auto wetShare = mix.skip (numSamples);

    // The coefficients are designed on every eighth sample of the stream, whatever the block size.
    for (int i = 0; i < numSamples; ++i)
    {
        if (updateCounter == 0)
            updateCoefficients();

        // Carried across blocks: after a block of 13 samples it stands at 5, so the next design
        // falls on sample 3 of the following block.
        updateCounter = (updateCounter + 1) % updateInterval;

        // The filter runs even at a wet share of 0, so its state follows the signal when the mix
        // comes up again.
        left[i] = (1.0f - wetShare) * left[i] + wetShare * filterLeft.processSample (left[i]);

        if (right != nullptr)
            right[i] = (1.0f - wetShare) * right[i] + wetShare * filterRight.processSample (right[i]);
    }

    if (metering)
        storeBlockPeak (outputPeak, left, right, numSamples);

    fader.mixWithDry (left, numSamples, right);
}

} // namespace bo::dsp
