#pragma once

#include "EffectShape.h"
#include "blocks/BypassFader.h"
#include "blocks/ModulatedParameter.h"
#include "pitch/OctaverEngine.h"
#include "pitch/ResampleEngine.h"
#include "pitch/SpectralVoiceEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <functional>

namespace bo::dsp
{

/** Pitch shifter: shifts the signal by -24 to +24 semitones and mixes five octave voices (two
    and one octave down, the shifted signal, one octave and an octave and a fifth / two octaves
    up) with their own levels, plus an optional dry signal that can be delayed to line up with
    the shifted one. Two algorithms: "Octaver" (a time-domain resampling shifter followed by
    filter-based octave voices, latency = the resampler's window) and the five-voice spectral
    engine (latency = its block, plus one interval when its work is split).

    Use: set onLatencyChange, attach (tree, "ps"), prepare, processStereo / processMono. The
    reported latency is the true delay in each state: 0 while the effect is off (the block then
    passes untouched) and the engine's latency while it is on. Switching crossfades between the
    undelayed input and the delayed output, which avoids the jump a change of delay would cause. */
class PitchShifter : public juce::AudioProcessorValueTreeState::Listener
{
public:
    PitchShifter();
    ~PitchShifter() override;

    void attach (juce::AudioProcessorValueTreeState* tree, const juce::String& prefix);
    void prepare (double sampleRate, int maximumBlockSize);
    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    /** After a state or preset load: every listened parameter's current value, in a fixed order. */
    void refreshFromParameters();

    /** 0 while off; else the current algorithm's engine latency. */
    int getLatencySamples() const noexcept;

    /** Called (on the changing thread) after a change that may move the latency. */
    std::function<void()> onLatencyChange;

    pitch::OctaverEngine& getOctaver() noexcept               { return octaver; }
    pitch::ResampleEngine& getResampler() noexcept            { return resampler; }
    pitch::SpectralVoiceEngine& getSpectralEngine() noexcept  { return spectral; }

    std::atomic<bool> meteringEnabled { false };
    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };

    BypassFader fader;

    /** Length of the octaver path's dry ring: longer than the longest resampler window. */
    static constexpr int dryRingSize = 16384;

private:
    void process (float* left, float* right, int numSamples) noexcept;
    void addOctaverDry (float* left, float* right, int numSamples) noexcept;
    void storeValue (juce::CharPointer_UTF8 suffix, float value, bool notify);
    void notifyLatency() { if (onLatencyChange) onLatencyChange(); }
    int engineLatency (int algorithmIndex) const noexcept;

    ParameterListenerSet listeners { *this };
    juce::AudioProcessorValueTreeState* tree = nullptr;
    juce::String prefix;

    pitch::OctaverEngine octaver;
    pitch::SpectralVoiceEngine spectral;
    pitch::ResampleEngine resampler;

    double sampleRate = 44100.0;
    int maximumBlockSize = 512;
    ModulatedParameter semitones;
    std::atomic<int> algorithm { 0 };

    juce::AudioBuffer<float> dryCopy, monoScratch;

    // Octaver path dry ring (written only while the octaver runs).
    juce::AudioBuffer<float> dryRing;
    int dryWrite = 0, dryFill = 0;

    std::atomic<float>* signalsmithDry = nullptr;
    std::atomic<float>* signalsmithDelayDry = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchShifter)
};

} // namespace bo::dsp
