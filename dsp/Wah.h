#pragma once

#include "EffectShape.h"
#include "blocks/BypassFader.h"
#include "blocks/ModulatedParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <atomic>

namespace bo::dsp
{

/** Pedal-style wah: a band-pass filter (peak gain 1) whose centre frequency follows Position
    between MinFreq (0) and MaxFreq (1), mixed with the dry signal. It has no LFO of its own: the
    pedal moves by automation, by hand or through the modulation of "Position". The centre glides
    towards its target (one step of a tenth every eighth sample) so pedal moves do not zipper.

    Use: attach (tree, "wah") or attach (tree, "wah2"), prepare, then processStereo / processMono. */
class Wah : public juce::AudioProcessorValueTreeState::Listener
{
public:
    Wah();
    ~Wah() override;

    void attach (juce::AudioProcessorValueTreeState* tree, const juce::String& prefix);
    void prepare (double sampleRate, int maximumBlockSize);
    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    /** The smoothed centre frequency in Hz (audio thread). */
    float getCentreFrequency() const noexcept { return centre; }

    /** Highest centre frequency at a sample rate: 20 kHz, but always below the Nyquist frequency. */
    static float maximumCentre (double sampleRate) noexcept { return std::min (20000.0f, (float) (0.49 * sampleRate)); }

    std::atomic<bool> meteringEnabled { false };
    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };

    BypassFader fader;

private:
    void updateCoefficients() noexcept;
    void process (float* left, float* right, int numSamples) noexcept;

    ParameterListenerSet listeners { *this };
    juce::String prefix;

    ModulatedParameter position { 0.5f }, q { 5.0f }, minFreq { 400.0f }, maxFreq { 2500.0f }, mix { 1.0f };

    float centre = 1000.0f;
    // Each filter owns its coefficient object; a new design is written into them in place, so
    // the audio thread never allocates.
    juce::dsp::IIR::Filter<float> filterLeft, filterRight;
    int updateCounter = 0;
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Wah)
};

} // namespace bo::dsp
