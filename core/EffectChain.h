#pragma once

#include "blocks/ModulatedParameter.h"
#include "blocks/ModulationEngine.h"
#include "dsp/AdvancedLooper.h"
#include "dsp/CabSimulator2.h"
#include "dsp/Compressor.h"
#include "dsp/Flanger.h"
#include "dsp/GraphicEQ.h"
#include "dsp/ParametricEQ.h"
#include "dsp/HpLpFilter.h"
#include "dsp/Limiter.h"
#include "dsp/Looper.h"
#include "dsp/MultibandSaturator.h"
#include "dsp/NoiseGate.h"
#include "dsp/Phaser.h"
#include "dsp/PitchShifter.h"
#include "dsp/Reverb.h"
#include "dsp/StereoDelay.h"
#include "dsp/TestAudioGenerator.h"
#include "dsp/TestAudioPlayer.h"
#include "dsp/Tremolo.h"
#include "dsp/Wah.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>

namespace bo
{

/** Holds every effect by value, attaches them to the parameter tree, prepares them and runs them
    in the fixed signal order. The processor calls the block stages at fixed points of its block
    loop; the chain owns no thread and takes no lock. */
class EffectChain
{
public:
    EffectChain();
    ~EffectChain();

    void attach (juce::AudioProcessorValueTreeState* tree);
    void prepare (double sampleRate, int maximumBlockSize);

    /** Audio thread, after a state or preset load: prepares every effect again except the loopers,
        the test player and the test generator, then the published modulation engine. */
    void reprepare();

    void setTempo (double bpm) noexcept;
    void setActiveSlot (int slotIndex) noexcept;
    void resetToneSection() noexcept;

    /** The modulation engine of the owning processor, or nullptr while it is not prepared. */
    void publishEngine (bo::modulation::ModulationEngine* engine) noexcept { publishedEngine.store (engine, std::memory_order_release); }
    const std::atomic<bo::modulation::ModulationEngine*>& getPublishedEngine() const noexcept { return publishedEngine; }

    /** The latency, in samples, that the chain's effects add (the processor reports it). */
    int getLatencySamples() const noexcept;

    // Block stages, in the order the processor calls them. m = main channels (1 or 2), n = samples.
    void addFeedback (juce::AudioBuffer<float>& buffer, int m, int n) noexcept;
    void addTestSources (juce::AudioBuffer<float>& buffer, int m, int n) noexcept;
    void processPreSection (juce::AudioBuffer<float>& buffer, int m, int n) noexcept;
    void processToneSection (juce::AudioBuffer<float>& buffer, int m, int n) noexcept;
    void processPostSection (juce::AudioBuffer<float>& buffer, int m, int n) noexcept;
    void processSpace (juce::AudioBuffer<float>& buffer, int m, int n) noexcept;
    void processLooperAndLimiter (juce::AudioBuffer<float>& buffer, int m, int n) noexcept;
    static void removeNonFinite (juce::AudioBuffer<float>& buffer, int m, int n) noexcept;

    bo::dsp::HpLpFilter& getFilter1() noexcept               { return filter1; }
    bo::dsp::HpLpFilter& getFilter2() noexcept               { return filter2; }
    bo::dsp::MultibandSaturator& getSaturator() noexcept     { return saturator; }
    bo::dsp::CabSimulator2& getCabinet() noexcept            { return cabinet; }

    /** The graphic equaliser of equaliser slot 1 (instance 0, "geq1") or slot 2 (instance 1,
        "geq2"). Its seeds text (seedsToBase64 / seedsFromBase64) is what the state, the slots and
        presets store; both run on the message thread. */
    bo::dsp::GraphicEQ& getGraphicEQ (int instance) noexcept { return instance == 0 ? graphicEQ1 : graphicEQ2; }
    /** The parametric equaliser of equaliser slot 1 (instance 0, "peq1") or slot 2 (instance 1, "peq2"). */
    bo::dsp::ParametricEQ& getParametricEQ (int instance) noexcept { return instance == 0 ? parametricEQ1 : parametricEQ2; }

    double getSampleRate() const noexcept   { return sampleRate; }

    bo::dsp::Flanger& getFlanger (int instance) noexcept { return instance == 0 ? flanger : flanger2; }
    bo::dsp::Phaser& getPhaser (int instance) noexcept   { return instance == 0 ? phaser : phaser2; }
    bo::dsp::Wah& getWah (int instance) noexcept         { return instance == 0 ? wah : wah2; }
    bo::dsp::Tremolo& getTremolo() noexcept              { return tremolo; }
    bo::dsp::Reverb& getReverb() noexcept                { return reverb; }
    bo::dsp::StereoDelay& getDelay() noexcept            { return delay; }
    bo::dsp::Looper& getLooper() noexcept                { return looper; }
    bo::dsp::AdvancedLooper& getAdvancedLooper() noexcept { return advancedLooper; }
    bo::dsp::NoiseGate& getNoiseGate() noexcept          { return noiseGate; }
    bo::dsp::Compressor& getCompressor (int instance) noexcept { return instance == 0 ? compressor : compressor2; }
    bo::dsp::Limiter& getLimiter() noexcept              { return limiter; }
    bo::dsp::PitchShifter& getPitchShifter() noexcept    { return pitchShifter; }
    bo::dsp::TestAudioGenerator& getTestGenerator() noexcept { return testGenerator; }
    bo::TestAudioPlayer& getTestPlayer() noexcept            { return testPlayer; }
    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }

private:
    /** Calls the effect's two-channel entry when m is 2 and its one-channel entry when m is 1. */
    template <typename Effect>
    static void run (Effect& effect, juce::AudioBuffer<float>& buffer, int m, int n) noexcept
    {
        if (m >= 2)
            effect.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), n);
        else
            effect.processMono (buffer.getWritePointer (0), n);
    }

    /** The looper step: the process-wide looper mode picks the simple or the advanced looper. */
    void processLooperStep (juce::AudioBuffer<float>& buffer, int m, int n) noexcept;

    float rawValue (std::atomic<float>* p, float fallback) const noexcept { return p != nullptr ? p->load (std::memory_order_relaxed) : fallback; }

    /** One equaliser slot: the mode parameter (0 graphic, otherwise parametric; graphic when the
        tree lacks it), read every block. */
    void runEqualiserSlot (std::atomic<float>* mode, bo::dsp::GraphicEQ& graphic, bo::dsp::ParametricEQ& parametric,
                           juce::AudioBuffer<float>& buffer, int m, int n) noexcept;

    // --- effects (member order is construction order, not signal order) --------------------------
    // Pre section: noise gate, compressor ("comp"), pitch shifter ("ps"), flanger, phaser, wah.
    // Tone section: peq1, flt1, saturator, flt2, peq2, geq2, geq1, cabinet.
    // Post section: comp2, flanger2, phaser2, wah2, tremolo.
    // Space and output: reverb, delay, looper, advanced looper, limiter.
    // Test sources: test player, test generator.

    bo::dsp::NoiseGate noiseGate;
    bo::dsp::Compressor compressor;
    bo::dsp::PitchShifter pitchShifter;
    bo::dsp::Flanger flanger;
    bo::dsp::Phaser phaser;
    bo::dsp::Wah wah;

    bo::dsp::ParametricEQ parametricEQ1;
    bo::dsp::HpLpFilter filter1;
    bo::dsp::MultibandSaturator saturator;
    bo::dsp::HpLpFilter filter2;
    bo::dsp::ParametricEQ parametricEQ2;
    bo::dsp::GraphicEQ graphicEQ2;
    bo::dsp::GraphicEQ graphicEQ1;
    bo::dsp::CabSimulator2 cabinet;

    bo::dsp::Compressor compressor2;
    bo::dsp::Flanger flanger2;
    bo::dsp::Phaser phaser2;
    bo::dsp::Wah wah2;
    bo::dsp::Tremolo tremolo;

    bo::dsp::Reverb reverb;
    bo::dsp::StereoDelay delay;
    bo::dsp::Looper looper;
    bo::dsp::AdvancedLooper advancedLooper;
    bo::dsp::Limiter limiter;
    bo::TestAudioPlayer testPlayer;
    bo::dsp::TestAudioGenerator testGenerator;

    juce::AudioBuffer<float> scratch;
    juce::AudioBuffer<float> feedback;
    bool feedbackPending = false;
    int feedbackSamples = 0;

    bo::dsp::ModulatedParameter testPlayerGain, testGenGain, testGenFrequency { 440.0f };

    double sampleRate = 44100.0;
    int maximumBlockSize = 512;

    std::atomic<bo::modulation::ModulationEngine*> publishedEngine { nullptr };
    juce::AudioProcessorValueTreeState* tree = nullptr;

    std::atomic<float>* eq1Mode = nullptr;
    std::atomic<float>* eq2Mode = nullptr;
    std::atomic<float>* looperLimiterSwapped = nullptr;
    std::atomic<float>* testPlayerEnabled = nullptr;
    std::atomic<float>* testGenEnabled = nullptr;
    std::atomic<float>* testGenType = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectChain)
};

} // namespace bo
