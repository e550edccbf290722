#include "HpLpFilter.h"

#include "SampleGuards.h"
#include "blocks/ParameterIds.h"

namespace bo::dsp
{

namespace
{
    constexpr const char* suffixHpfFreq = bo::ids::filter::hpfFreq;
    constexpr const char* suffixLpfFreq = bo::ids::filter::lpfFreq;
    constexpr const char* suffixFilterQ = bo::ids::filter::filterQ;
    constexpr const char* suffixEnabled = bo::ids::filter::enabled;

    constexpr float rampSeconds = 0.02f;
}

HpLpFilter::HpLpFilter()
{
    highPass1.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    highPass2.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    lowPass1.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    lowPass2.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
}

HpLpFilter::~HpLpFilter()
{
    removeListeners();
}

void HpLpFilter::removeListeners()
{
    if (tree == nullptr)
        return;

    for (auto* suffix : { suffixHpfFreq, suffixLpfFreq, suffixFilterQ, suffixEnabled })
        tree->removeParameterListener (prefix + suffix, this);
}

void HpLpFilter::attach (juce::AudioProcessorValueTreeState* newTree, const juce::String& newPrefix)
{
    removeListeners();
    tree = newTree;
    prefix = newPrefix;

    // The full ids, built once here: parameterChanged compares with them without building strings.
    hpId = prefix + suffixHpfFreq;
    lpId = prefix + suffixLpfFreq;
    qId = prefix + suffixFilterQ;
    enabledId = prefix + suffixEnabled;

    if (tree == nullptr)
        return;

    for (auto* suffix : { suffixHpfFreq, suffixLpfFreq, suffixFilterQ, suffixEnabled })
        tree->addParameterListener (prefix + suffix, this);

    const std::pair<const char*, ModulatedParameter*> records[] = { { suffixHpfFreq, &highPassHz },
                                                                    { suffixLpfFreq, &lowPassHz },
                                                                    { suffixFilterQ, &q } };
    for (auto& [suffix, record] : records)
    {
        const auto id = prefix + suffix;

        if (auto* raw = tree->getRawParameterValue (id))
            record->setRawValue (raw->load());

        record->attach (tree, id);
    }

    if (auto* raw = tree->getRawParameterValue (prefix + suffixEnabled))
        fader.setDesiredState (raw->load() > 0.5f);
}

float HpLpFilter::limitCutoff (float hz, double rate) noexcept
{
    return juce::jmin (hz, (float) (rate * 0.49));
}

void HpLpFilter::prepare (double newSampleRate, int maximumBlockSize, int numChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    preparedChannels = juce::jmax (1, numChannels);
    fader.prepare (maximumBlockSize);

    highPassHz.prepare (sampleRate, rampSeconds);
    lowPassHz.prepare (sampleRate, rampSeconds);
    q.prepare (sampleRate, rampSeconds);

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), (juce::uint32) preparedChannels };

    for (auto* s : { &highPass1, &highPass2, &lowPass1, &lowPass2 })
        s->prepare (spec);

    currentHp = currentLp = currentQ = -1.0f;
    setSections (highPassHz.getModulatedValue(), lowPassHz.getModulatedValue(), q.getModulatedValue());
}

void HpLpFilter::setSections (float hp, float lp, float resonance) noexcept
{
    hp = limitCutoff (hp, sampleRate);
    lp = limitCutoff (lp, sampleRate);

    if (hp != currentHp)
    {
        highPass1.setCutoffFrequency (hp);
        highPass2.setCutoffFrequency (hp);
        currentHp = hp;
    }

    if (lp != currentLp)
    {
        lowPass1.setCutoffFrequency (lp);
        lowPass2.setCutoffFrequency (lp);
        currentLp = lp;
    }

    if (resonance != currentQ)
    {
        for (auto* s : { &highPass1, &highPass2, &lowPass1, &lowPass2 })
            s->setResonance (resonance);

        currentQ = resonance;
    }
}

void HpLpFilter::processBlock (float* const* channels, int numChannels, int numSamples) noexcept
{
    auto* left = channels[0];
    auto* right = numChannels > 1 ? channels[1] : nullptr;

    if (! fader.prepareBlock (left, numSamples, right))
        return;

    const bool metering = meterEnabled.load (std::memory_order_relaxed);

    for (int ch = 0; ch < numChannels; ++ch)
        replaceNonFinite (channels[ch], numSamples);

    if (metering)
        inputPeak.store (peakOfChannels (left, right, numSamples), std::memory_order_relaxed);

    const auto hp = highPassHz.skip (numSamples);
    const auto lp = lowPassHz.skip (numSamples);
    const auto qv = q.skip (numSamples);
    setSections (hp, lp, qv);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = channels[ch];

        for (int i = 0; i < numSamples; ++i)
        {
            auto y = highPass2.processSample (ch, highPass1.processSample (ch, data[i]));
            data[i] = lowPass2.processSample (ch, lowPass1.processSample (ch, y));
        }
    }

    if (metering)
        outputPeak.store (peakOfChannels (left, right, numSamples), std::memory_order_relaxed);

    fader.mixWithDry (left, numSamples, right);
}

void HpLpFilter::processStereo (float* left, float* right, int numSamples) noexcept
{
    jassert (preparedChannels >= 2);

    if (preparedChannels < 2)
        return;

    float* channels[] = { left, right };
    processBlock (channels, 2, numSamples);
}

void HpLpFilter::processMono (float* samples, int numSamples) noexcept
{
    float* channels[] = { samples };
    processBlock (channels, 1, numSamples);
}

float HpLpFilter::processSample (float x) noexcept
{
    if (! fader.getDesiredState())
        return x;

    if (isNonFiniteSample (x))
        return 0.0f;

    const auto hp = highPassHz.getNextValue();
    const auto lp = lowPassHz.getNextValue();
    const auto qv = q.getNextValue();
    setSections (hp, lp, qv);

    const auto y = highPass2.processSample (0, highPass1.processSample (0, x));
    return lowPass2.processSample (0, lowPass1.processSample (0, y));
}

void HpLpFilter::parameterChanged (const juce::String& id, float value)
{
    if (id == hpId)             highPassHz.setRawValue (value);
    else if (id == lpId)        lowPassHz.setRawValue (value);
    else if (id == qId)         q.setRawValue (value);
    else if (id == enabledId)   fader.setDesiredState (value > 0.5f);
}

void HpLpFilter::setValues (float highPass, float lowPass, float newQ) noexcept
{
    highPassHz.setRawValue (highPass);
    lowPassHz.setRawValue (lowPass);
    q.setRawValue (newQ);
}

void HpLpFilter::setEnabled (bool on) noexcept
{
    fader.setDesiredState (on);
}

void HpLpFilter::reset() noexcept
{
    for (auto* s : { &highPass1, &highPass2, &lowPass1, &lowPass2 })
        s->reset();

    // Re-preparing a record keeps its ramp length and settles it at the modulated value.
    highPassHz.prepare (sampleRate, rampSeconds);
    lowPassHz.prepare (sampleRate, rampSeconds);
    q.prepare (sampleRate, rampSeconds);
}

void HpLpFilter::hardReset() noexcept
{
    for (auto* s : { &highPass1, &highPass2, &lowPass1, &lowPass2 })
        s->reset();

    setValues (20.0f, 20000.0f, 0.707f);
    setEnabled (false);
}

} // namespace bo::dsp
