#pragma once

#include "ModulationSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <memory>
#include <vector>

namespace bo::modulation
{

/** The current modulation of one parameter, as the engine answers it: an amount in the parameter's
    own units, the mapping mode (0 additive, 1 exponential, 2 proportional) and the parameter range
    the amount was computed for. A parameter without a modulator gets amount 0, mode 0, range 0..1. */
struct ModulationValue
{
    float amount = 0.0f;
    int mode = 0;
    float rangeStart = 0.0f;
    float rangeEnd = 1.0f;
};

/** What one querying parameter remembers between its queries: where its id's modulator sits
    inside the engine (valid until the engine adds or removes a modulator, which bumps the
    engine's layout generation) and the last answer (valid until the next tick or layout change).
    So a per-sample query needs neither a string search nor, within a block, the lock.
    One lookup belongs to one querying thread at a time (an effect's audio thread). */
struct ModulatorLookup
{
    juce::uint32 slotGeneration = 0;   // 0: nothing remembered
    int slot = -1;
    juce::uint64 answerTick = 0;
    juce::uint32 answerGeneration = 0;
    ModulationValue answer;
};

/** Audio-side modulation: one modulator per modulated parameter id (an LFO, an envelope follower
    on one of three analysis signals, or both), advanced once per sample by tick(). The effects'
    modulated parameters ask for the published amount of their id.

    Locking: one spin lock guards the modulators. The audio thread takes it once per tick and once
    per query; the message thread holds it only for short look-ups and for swapping modulators in
    and out (they are built and destroyed outside the lock). The global values and the tempo are
    single atomics written without the lock. The analysis rings belong to the audio thread. */
class ModulationEngine
{
public:
    ModulationEngine();
    ~ModulationEngine();

    /** Stores the sample rate and block size, restarts every modulator's LFO and clears the "Input"
        and "Player" rings. Allocates only when the block size grows beyond the rings' size, so
        the re-preparation after a state load may run on the audio thread. */
    void prepare (double sampleRate, int maximumBlockSize);
    bool isPrepared() const noexcept { return prepared.load (std::memory_order_acquire); }

    // --- modulators (message thread) ----------------------------------------------------------
    /** Creates a modulator with default settings for the id, replacing any existing one. */
    void addModulator (const juce::String& parameterId, const juce::NormalisableRange<float>& range);
    void removeModulator (const juce::String& parameterId);
    bool hasModulator (const juce::String& parameterId) const;

    /** Hands the id's modulator new settings (sanitised); they take effect at the next tick.
        Nothing when the id has no modulator. */
    void setSettings (const juce::String& parameterId, const ModulationSettings& settings);

    // --- global values and tempo (any thread, no lock) -----------------------------------------
    void setBpm (double bpm) noexcept;
    double getBpm() const noexcept                      { return bpm.load (std::memory_order_relaxed); }
    void setGlobalRate (float hz) noexcept;            // limited to 0..99
    void setGlobalSmoothing (float ms) noexcept;       // limited to 0..500
    void setGlobalTempoSync (bool on) noexcept          { globalTempoSync.store (on, std::memory_order_relaxed); }
    void setGlobalNoteValueIndex (int index) noexcept   { globalNoteValue.store (juce::jlimit (0, 15, index), std::memory_order_relaxed); }
    float getGlobalRate() const noexcept                { return globalRate.load (std::memory_order_relaxed); }
    float getGlobalSmoothing() const noexcept           { return globalSmoothing.load (std::memory_order_relaxed); }
    bool getGlobalTempoSync() const noexcept            { return globalTempoSync.load (std::memory_order_relaxed); }
    int getGlobalNoteValueIndex() const noexcept        { return globalNoteValue.load (std::memory_order_relaxed); }

    // --- audio thread ---------------------------------------------------------------------------
    void pushInputSamples (const float* samples, int numSamples) noexcept;
    void pushSidechainSamples (const float* samples, int numSamples) noexcept;
    /** Writes the "Player" ring, then completes the block: the following ticks read the block's
        samples of all three rings, one position per tick. */
    void pushPlayerSamples (const float* samples, int numSamples) noexcept;

    /** Advances every modulator by one sample. */
    void tick() noexcept;

    /** numSamples ticks. Without modulators only the analysis read position moves, for the
        whole block at once. */
    void advance (int numSamples) noexcept;

    /** Fast check without the lock: false when no modulator is installed at all. */
    bool hasModulators() const noexcept { return numModulators.load (std::memory_order_relaxed) > 0; }

    /** True when some modulator's current settings have an active envelope follower. */
    bool anyEnvelopeActive() const noexcept { return numEnvelopes.load (std::memory_order_relaxed) > 0; }

    // --- queries (any thread, under the lock) --------------------------------------------------
    ModulationValue getModulation (const juce::String& parameterId) const noexcept;

    /** The same answer, using (and refreshing) what the caller remembers for the id: the slot,
        and the answer itself while no tick and no layout change has happened since. */
    ModulationValue getModulation (const juce::String& parameterId, ModulatorLookup& lookup) const noexcept;

    /** The tree's raw value of the id with the published modulation applied and limited to the
        modulator's range (the editor's value display). */
    float getModulatedValue (const juce::String& parameterId, juce::AudioProcessorValueTreeState& tree) const noexcept;

    /** The published normalised modulation (the sum before scaling to the range); 0 without a modulator. */
    float getNormalisedModulation (const juce::String& parameterId) const noexcept;

    /** The activity test on the modulator's current settings; false without a modulator. */
    bool isActive (const juce::String& parameterId) const noexcept;

    /** A raw value moved by a modulation answer according to its mapping mode (1 exponential,
        2 proportional, else additive) and limited to the answer's range. Unlike the effects'
        path, an amount of 0 still limits the raw value to the range. */
    static float mapToRange (float raw, const ModulationValue& m) noexcept;

    static constexpr int minimumRingSize = 2048;
    static constexpr float defaultGlobalRate = 7.83f;

private:
    struct Modulator;

    int findSlot (const juce::String& parameterId) const noexcept;
    ModulationValue readSlot (int slot) const noexcept;
    void bumpGeneration() noexcept;
    void tickModulator (Modulator& m, float globalRateHz, float smoothingMs, bool globalSync, int globalNote, double tempo) noexcept;
    static void writeRing (std::vector<float>& ring, int ringSize, int start, const float* samples, int numSamples) noexcept;

    mutable juce::SpinLock lock;
    std::vector<std::unique_ptr<Modulator>> modulators;
    std::atomic<juce::uint32> generation { 0 };   // changed under the lock; read without it for the answer cache
    std::atomic<juce::uint64> tickCount { 0 };     // written by the audio thread only

    std::atomic<int> numModulators { 0 };
    std::atomic<int> numEnvelopes { 0 };
    std::atomic<bool> prepared { false };
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> maximumBlockSize { 512 };

    std::atomic<double> bpm { 120.0 };
    std::atomic<float> globalRate { defaultGlobalRate };
    std::atomic<float> globalSmoothing { 42.0f };
    std::atomic<bool> globalTempoSync { false };
    std::atomic<int> globalNoteValue { 7 };

    // Analysis rings (audio thread): "Input", "Player", "Sidechain".
    enum { inputRing, playerRing, sidechainRing, numRings };
    std::vector<float> rings[numRings];
    int ringSize = minimumRingSize;
    int writeIndex = 0;
    int samplesInBlock = 0;
    int readCounter = 0;
    bool sidechainWritten = false;
    float currentSample[numRings] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationEngine)
};

/** Implemented by the processor that owns an engine, so that the effects attached to its
    parameter tree find that engine (and only that one) through the tree's processor. */
class ModulationHost
{
public:
    virtual ~ModulationHost() = default;

    /** The engine while it is prepared and published, else nullptr. */
    virtual const std::atomic<ModulationEngine*>& getPublishedEngine() const noexcept = 0;
};

} // namespace bo::modulation
