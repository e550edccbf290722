#pragma once

#include "TptSection.h"
#include "blocks/BypassFader.h"
#include "blocks/ModulatedParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <atomic>

namespace bo::dsp
{

/** Band-limiting filter: a 24 dB/octave high-pass followed by a 24 dB/octave low-pass, each two
    identical state-variable (TPT) sections sharing one Q. At Q 0.707 each pair is a fourth-order
    Linkwitz-Riley slope, -6 dB at its cut-off.

    As a tone-section effect it is attached with a prefix ("flt1", "flt2") and run block by block.
    As a building block (reverb and delay voices) it stays unattached: the owner sets its values
    with setValues / setEnabled and runs processMono or processSample. */
class HpLpFilter : public juce::AudioProcessorValueTreeState::Listener
{
public:
    HpLpFilter();
    ~HpLpFilter() override;

    void attach (juce::AudioProcessorValueTreeState* tree, const juce::String& prefix);
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);

    /** In place; needs a filter prepared for two channels. */
    void processStereo (float* left, float* right, int numSamples) noexcept;
    /** In place on channel 0 of every section. */
    void processMono (float* samples, int numSamples) noexcept;
    /** One sample through the four sections on channel 0, ramps advancing per sample; no fade. */
    float processSample (float x) noexcept;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** For unattached owners: store exactly what the parameter listener would store. */
    void setValues (float highPassHz, float lowPassHz, float q) noexcept;
    void setEnabled (bool on) noexcept;
    bool isEnabled() const noexcept { return fader.getDesiredState(); }
    /** Asks for a fade to the dry signal and back (the panel's strip does around its changes). */
    void requestRetrigger() noexcept { fader.requestRetrigger(); }

    /** Clears the sound state and settles the ramps at their current targets. */
    void reset() noexcept;
    /** Back to the constructor values and off (voice filters). */
    void hardReset() noexcept;

    // Meters, read by the panel
    std::atomic<bool> meterEnabled { true };
    float getInputPeak() const noexcept  { return inputPeak.load (std::memory_order_relaxed); }
    float getOutputPeak() const noexcept { return outputPeak.load (std::memory_order_relaxed); }

    /** Cut-offs are limited below half the sample rate, where the TPT design stays valid. */
    static float limitCutoff (float hz, double sampleRate) noexcept;

private:
    void processBlock (float* const* channels, int numChannels, int numSamples) noexcept;
    void processChannel (float* data, int channel, int numSamples) noexcept;
    void processChannelPair (float* left, float* right, int numSamples) noexcept;
    float processSections (float x, int channel) noexcept;
    void setSections (float hp, float lp, float q) noexcept;
    void clearSections() noexcept;
    void removeListeners();

    juce::AudioProcessorValueTreeState* tree = nullptr;
    juce::String prefix, hpId, lpId, qId, enabledId;

    // The four sections: high-pass 1, high-pass 2, low-pass 1, low-pass 2, each with the state
    // of two channels (channel 0 serves processMono and processSample).
    enum { highPass1, highPass2, lowPass1, lowPass2, numSections };
    // Both high-pass sections share one set of coefficients, both low-pass sections the other.
    TptCoefficients highPassCoefficients, lowPassCoefficients;
    TptSection sections[numSections][2];

    ModulatedParameter highPassHz { 20.0f }, lowPassHz { 20000.0f }, q { 0.707f };
    BypassFader fader;
    double sampleRate = 44100.0;
    int preparedChannels = 0;

    // Values the sections were last given, so coefficients are recomputed only on change.
    float currentHp = -1.0f, currentLp = -1.0f, currentQ = -1.0f;

    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HpLpFilter)
};

} // namespace bo::dsp
