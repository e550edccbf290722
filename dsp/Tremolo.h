#pragma once

#include "EffectShape.h"
#include "blocks/BypassFader.h"
#include "blocks/LinearRamp.h"
#include "blocks/ModulatedParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <atomic>

namespace bo::dsp
{

/** Tremolo: multiplies each channel by a gain that an LFO swings between 1 and 1 - depth (sine,
    triangle or square), smoothed over 5 ms so the square shape does not click. While the rates are
    linked the right channel uses the left gain; its own oscillator keeps running, so unlinking
    picks up its own rate and phase. With tempo sync on, the rates come from the note values at
    the host tempo.

    Use: attach (tree), prepare, then processStereo / processMono; setTempo passes the host tempo. */
class Tremolo : public juce::AudioProcessorValueTreeState::Listener
{
public:
    Tremolo();
    ~Tremolo() override;

    void attach (juce::AudioProcessorValueTreeState* tree);
    void prepare (double sampleRate, int maximumBlockSize);
    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;
    void parameterChanged (const juce::String& parameterId, float newValue) override;

    /** Host tempo in BPM; a tempo of 0 or below is ignored. */
    void setTempo (double bpm) noexcept;
    double getTempo() const noexcept { return tempo.load (std::memory_order_relaxed); }

    std::atomic<bool> meteringEnabled { false };
    std::atomic<float> inputPeak { 0.0f }, outputPeak { 0.0f };

    BypassFader fader;

private:
    void installShape() noexcept;
    void restartOscillators() noexcept;
    void updateRates() noexcept;
    void storeValue (const juce::String& id, float value);
    void process (float* left, float* right, int numSamples) noexcept;

    ParameterListenerSet listeners { *this };

    juce::dsp::Oscillator<float> oscLeft, oscRight;
    ModulatedParameter leftRate { 5.0f }, rightRate { 5.0f }, depth { 0.5f };
    LinearRamp gainLeft, gainRight;

    std::atomic<int> waveform { 0 };
    std::atomic<bool> waveformChanged { false };
    std::atomic<bool> rateLinked { true }, tempoSync { false };
    std::atomic<int> leftNoteValue { 7 }, rightNoteValue { 7 };
    std::atomic<double> tempo { 120.0 };

    double sampleRate = 44100.0;
    int maximumBlockSize = 512;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tremolo)
};

} // namespace bo::dsp
