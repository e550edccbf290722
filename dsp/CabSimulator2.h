#pragma once

#include "EffectShape.h"
#include "ToneBiquad.h"
#include "blocks/BypassFader.h"
#include "blocks/ModulatedParameter.h"
#include "blocks/TransitionFade.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>

namespace bo::dsp
{

/** A guitar speaker cabinet built from IIR filters, without an impulse response: a steep
    high-pass (12 to 96 dB/octave), a low shelf, nine peaking bands (the cabinet's resonances and
    notches), a high shelf, a steep low-pass and an output volume. Every setting is a parameter,
    so the voicing can be edited, randomised and modulated. The last module of the tone section. */
class CabSimulator2 : public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numPeakBands = 9;
    static constexpr int maximumCascade = 8;

    CabSimulator2();
    ~CabSimulator2() override;

    void attach (juce::AudioProcessorValueTreeState* tree);
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);

    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Clears every filter state of every section, in use or not. Ramps and coefficients stay. */
    void reset() noexcept;

    TransitionFade& getTransitionFade() noexcept { return transitionFade; }
    /** The enabled parameter's state (the bypass fader's desired state). */
    bool isEnabled() const noexcept              { return fader.getDesiredState(); }

    int getHighPassSectionCount() const noexcept { return highPassCount.load (std::memory_order_relaxed); }
    int getLowPassSectionCount() const noexcept  { return lowPassCount.load (std::memory_order_relaxed); }

    std::atomic<bool> meterEnabled { true };
    float getInputPeak() const noexcept  { return inputPeak.load (std::memory_order_relaxed); }
    float getOutputPeak() const noexcept { return outputPeak.load (std::memory_order_relaxed); }

private:
    struct Section
    {
        BiquadCoefficients coefficients;
        std::array<BiquadState, 2> state;
        std::array<float, 3> designed { -1.0f, -1.0f, -1.0f }; // values of the current design
    };

    struct CascadeSection
    {
        BiquadCoefficients coefficients;
        std::array<std::array<BiquadState, 2>, maximumCascade> state;
        std::array<float, 2> designed { -1.0f, -1.0f };
    };

    /** Ramped values of a section's records: advanced by n samples, or the modulated values
        without touching the ramps when n is 0. */
    static float valueOf (ModulatedParameter& p, int n) noexcept { return n > 0 ? p.skip (n) : p.getModulatedValue(); }

    using Design = std::array<float, 6> (*) (double, float, float, float);

    /** Section updates: design from the records' values (see valueOf) when they changed. */
    void updateCascade (CascadeSection& section, ModulatedParameter& freq, ModulatedParameter& q, bool isHighPass, int n) noexcept;
    void updateSection (Section& section, ModulatedParameter& freq, ModulatedParameter& gain, ModulatedParameter& q, Design design, int n) noexcept;
    void updateAll (int n) noexcept;

    void processBlock (float* const* channels, int numChannels, int numSamples) noexcept;
    void removeListeners();
    static int sectionCountForChoice (float choice) noexcept;

    juce::AudioProcessorValueTreeState* tree = nullptr;

    CascadeSection highPass, lowPass;
    Section lowShelf, highShelf;
    std::array<Section, numPeakBands> peaks;

    BypassFader fader;
    TransitionFade transitionFade;

    ModulatedParameter hpFreq { 60.0f }, hpQ { 0.8f };
    std::atomic<int> highPassCount { 2 };
    ModulatedParameter lowShelfFreq { 120.0f }, lowShelfGain { 3.0f }, lowShelfQ { 0.7f };
    std::array<ModulatedParameter, numPeakBands> peakFreq, peakGain, peakQ;
    ModulatedParameter highShelfFreq { 3600.0f }, highShelfGain { 3.0f }, highShelfQ { 0.707f };
    ModulatedParameter lpFreq { 5200.0f }, lpQ { 0.8f };
    std::atomic<int> lowPassCount { 4 };
    ModulatedParameter volume { 0.0f };

    double sampleRate = 44100.0;
    float volumeGain = 1.0f; // the gain the last block ended with

    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabSimulator2)
};

} // namespace bo::dsp
