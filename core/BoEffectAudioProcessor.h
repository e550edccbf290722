#pragma once

#include "ControlBindings.h"
#include "EffectChain.h"
#include "MessageThreadAccess.h"
#include "blocks/LinearRamp.h"
#include "blocks/ModulatedParameter.h"
#include "ModulationManager.h"
#include "RandomizationStores.h"
#include "SlotManager.h"
#include "StateLoadListener.h"
#include "StateManager.h"
#include "blocks/TransitionFade.h"
#include "dsp/PitchDetector.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <thread>

/** The plug-in processor: one per plug-in instance. Declares the buses, owns the parameter tree,
    the effect chain and every part of the core, and runs the per-block signal path: input
    calibration, input gain and meters, modulation analysis, tuner feed, the chain's sections, the
    output stage (gain, pan, right-channel delay and inversion), clean-up, hard clip, output meter,
    visualiser ring and muting.

    Threads: a host may build, prepare, save, load and release an instance on a thread of its own
    while the plug-in's message thread runs its timers; those entry points hold the message thread
    (see ScopedMessageThreadAccess). processBlock never does. */
class BoEffectAudioProcessor : private bo::MessageThreadLifetimeGuard,
                               public juce::AudioProcessor,
                               public juce::AudioProcessorValueTreeState::Listener,
                               public bo::modulation::ModulationHost
{
public:
    BoEffectAudioProcessor();
    ~BoEffectAudioProcessor() override;

    //==============================================================================================
    const juce::String getName() const override                { return "vellicor2"; }
    bool acceptsMidi() const override                          { return false; }
    bool producesMidi() const override                         { return false; }
    bool isMidiEffect() const override                         { return false; }
    double getTailLengthSeconds() const override               { return 3.0; }
    bool hasEditor() const override                            { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override                              { return 1; }
    int getCurrentProgram() override                           { return 0; }
    void setCurrentProgram (int) override                      {}
    const juce::String getProgramName (int) override           { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    /** Loads a host's state; on the message thread it then tells the state-load listeners. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** An editor subscribes while it lives (message thread). */
    void addStateLoadListener (bo::StateLoadListener* listener)     { stateLoadListeners.add (listener); }
    void removeStateLoadListener (bo::StateLoadListener* listener)  { stateLoadListeners.remove (listener); }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    const std::atomic<bo::modulation::ModulationEngine*>& getPublishedEngine() const noexcept override { return chain.getPublishedEngine(); }

    //==============================================================================================
    // Services to the editor (message thread unless stated).

    juce::AudioProcessorValueTreeState& getParameters() noexcept     { return parameters; }
    juce::UndoManager& getUndoManager() noexcept                      { return undoManager; }
    bo::EffectChain& getEffectChain() noexcept                        { return chain; }
    boModulationManager& getModulationManager() noexcept              { return modulationManager; }
    bo::SlotManager& getSlotManager() noexcept                        { return slotManager; }
    bo::StateManager& getStateManager() noexcept                      { return stateManager; }
    bo::RandomizableMap& getRandomizableMap() noexcept                { return randomizableMap; }
    bo::ParameterRandomizableStore& getParameterRandomizableStore() noexcept { return parameterRandomizableStore; }
    bo::RandomizationRegistry& getRandomizationRegistry() noexcept    { return controlBindings->getRandomizationRegistry(); }

    // Per-instance settings, saved in the plug-in state.
    float getUIScale() const noexcept                  { return uiScale; }
    void setUIScale (float s) noexcept                 { uiScale = s; }
    int getSelectedTab() const noexcept                { return selectedTab; }
    void setSelectedTab (int t) noexcept               { selectedTab = t; }
    bool getParameterArtEnabled() const noexcept       { return parameterArtEnabled; }
    void setParameterArtEnabled (bool on) noexcept     { parameterArtEnabled = on; }
    bool getAntiAliasingEnabled() const noexcept       { return antiAliasingEnabled; }
    void setAntiAliasingEnabled (bool on);
    int getOversamplingFactor() const noexcept         { return oversamplingFactor; }
    void setOversamplingFactor (int factor);
    bool getDisplaySignalLevels() const noexcept       { return displaySignalLevels; }
    void setDisplaySignalLevels (bool on);
    int getLooperMode() const noexcept                 { return looperMode; }
    void setLooperMode (int mode);
    juce::String getRememberedPresetDirectory() const  { return presetDirectory; }
    void setRememberedPresetDirectory (const juce::String& path);
    juce::String getRememberedThemeDirectory() const   { return themeDirectory; }
    void setRememberedThemeDirectory (const juce::String& path);

    // Published levels (written by the audio thread, read without a lock).
    float getInputGainDb() const noexcept              { return inputGainDb.load (std::memory_order_relaxed); }
    float getOutputGainDb() const noexcept             { return outputGainDb.load (std::memory_order_relaxed); }
    float getInputLevelPreGain() const noexcept        { return inputLevelPre.load (std::memory_order_relaxed); }
    float getInputLevelPostGain() const noexcept       { return inputLevelPost.load (std::memory_order_relaxed); }
    float getPreOutputStageLevel() const noexcept      { return preOutputLevel.load (std::memory_order_relaxed); }
    float getOutputLevel() const noexcept              { return outputLevel.load (std::memory_order_relaxed); }

    // Input calibration.
    void startInputCalibration();
    void cancelInputCalibration();
    void applyInputCalibration();
    bool isCalibrationActive() const noexcept          { return calibrationActive.load(); }
    bool isCalibrationDone() const noexcept            { return calibrationDone.load(); }
    float getCalibrationPeak() const noexcept          { return calibrationPeak.load(); }

    // Tuner.
    void setTunerEnabled (bool on) noexcept            { tunerEnabled.store (on); }
    bool isTunerEnabled() const noexcept               { return tunerEnabled.load(); }
    bo::dsp::NoteReading getLatestNoteReading();

    void updateLatency();
    void readVisualizerSamples (float* left, float* right, int count) const noexcept;

    /** Runs the action on the message thread while the signal is faded out (both processor fades).
        Refused and dropped while a transition runs. */
    bool performWithTransition (std::function<void()> action);

    /** True while no transition runs (both fades idle). */
    bool isTransitionIdle() const noexcept             { return inputFade.isIdle() && outputFade.isIdle(); }

    void getPresetState (juce::MemoryBlock& destData);

    /** Applies a preset block; false, with nothing changed, when the block is not a preset. */
    bool setPresetState (const void* data, int sizeInBytes);

    /** Has the audio thread prepare the whole chain again on its next block (every effect's
        state and tail cleared). */
    void requestReload() noexcept                      { reloadPending.store (true); }
    bool isReloadPending() const noexcept              { return reloadPending.load(); }

    /** A press of a momentary switch parameter: sets it to 1 (notifying the host) and, from a
        step posted to the message thread, back to 0. The step belongs to the processor, so the
        pulse ends at 0 also when the caller (an editor) is gone by then. Unknown ids do nothing. */
    void pulseParameter (const juce::String& parameterId);

    /** True when processBlock ran recently (audio is flowing). */
    bool isAudioRunning() const noexcept;

    static constexpr int visualizerSize = 16384;
    static constexpr int tunerWindow = 4096;
    static constexpr int rightDelaySize = 1000;
    static constexpr float clipLevel = 1.9952623f;

private:
    void processChunk (juce::AudioBuffer<float>& buffer, int m, int n);
    void processOutputStage (juce::AudioBuffer<float>& buffer, int m, int n) noexcept;
    /** The right channel's delay of d samples, sample by sample, with its crossfade. */
    void processRightDelay (float* right, float* ring, int d, int n) noexcept;
    void feedTuner (const float* left, int n) noexcept;
    void publishNoteReading() noexcept;
    void setBandsFromParameter (const juce::String& id, float choiceIndex);
    static float blockPeak (const juce::AudioBuffer<float>& buffer, int m, int n) noexcept;
    static void meter (std::atomic<float>& level, float peak) noexcept;

    /** The second half of pulseParameter: the pressed switches back to 0. */
    struct PulseRelease : juce::AsyncUpdater
    {
        ~PulseRelease() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override;
        juce::Array<juce::RangedAudioParameter*> pressed;
    };

    /** Completes transitions that were started while no audio is processed. */
    struct TransitionWatchdog : juce::Timer
    {
        explicit TransitionWatchdog (BoEffectAudioProcessor& p) : owner (p) {}
        void timerCallback() override;
        BoEffectAudioProcessor& owner;
    };

    //==============================================================================================
    juce::UndoManager undoManager { 30000, 30 };
    juce::AudioProcessorValueTreeState parameters;

    bo::ParameterRandomizableStore parameterRandomizableStore;
    bo::RandomizableMap randomizableMap;
    // The randomisation registry, for every editor this processor opens (its class works on
    // controls and lives on the binding floor).
    std::unique_ptr<bo::ControlBindings> controlBindings { bo::ControlBindings::create (randomizableMap) };

    boModulationManager modulationManager;

    bo::SlotManager slotManager;
    bo::StateManager stateManager;

    bo::dsp::TransitionFade inputFade, outputFade;

    bo::EffectChain chain;

    bo::dsp::PitchDetector pitchDetector;
    bo::dsp::NoteMapper noteMapper;
    bo::dsp::NoteReading latestReading;
    std::atomic<int> tunerLock { 0 };

    // Per-instance settings.
    float uiScale = 0.0f;
    int selectedTab = 0;
    bool parameterArtEnabled = true;
    bool antiAliasingEnabled = true;
    int oversamplingFactor = 2;
    bool displaySignalLevels = true;
    int looperMode = 1;
    juce::String presetDirectory, themeDirectory;

    // Processor-side buffers and state.
    juce::AudioBuffer<float> scratch;
    juce::AudioBuffer<float> tunerFifo { 1, tunerWindow };
    int tunerWriteIndex = 0;
    juce::AudioBuffer<float> rightDelayRing { 1, rightDelaySize };
    int rightDelayWrite = 0;
    juce::AudioBuffer<float> visualizerRing { 2, visualizerSize };
    std::atomic<int> visualizerWrite { 0 };

    std::atomic<float> inputGainDb { 0.0f }, outputGainDb { 0.0f };
    std::atomic<float> inputLevelPre { 0.0f }, inputLevelPost { 0.0f }, preOutputLevel { 0.0f }, outputLevel { 0.0f };

    bo::dsp::ModulatedParameter outputGainParam, outputPanParam;
    bo::dsp::LinearRamp gainRamp, panRamp;

    int currentRightDelay = 0;
    int rightDelayFadeLeft = 0;

    std::atomic<bool> calibrationActive { false }, calibrationDone { false };
    std::atomic<float> calibrationPeak { 0.0f };
    std::atomic<juce::int64> calibrationSamples { 0 };
    static constexpr float calibrationTargetDb = -3.0f;

    std::atomic<bool> tunerEnabled { false };

    std::atomic<float>* inputGainRaw = nullptr;
    std::atomic<float>* outputGainRaw = nullptr;
    std::atomic<float>* outputPanRaw = nullptr;
    std::atomic<float>* invertRightRaw = nullptr;
    std::atomic<float>* delayRightRaw = nullptr;
    std::atomic<float>* tunerEnabledRaw = nullptr;

    double currentSampleRate = 44100.0;
    int preparedBlockSize = 0;
    std::atomic<bool> reloadPending { false };
    std::atomic<juce::uint32> lastBlockTime { 0 };

    TransitionWatchdog transitionWatchdog { *this };
    PulseRelease pulseRelease;
    juce::ListenerList<bo::StateLoadListener> stateLoadListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoEffectAudioProcessor)
};
