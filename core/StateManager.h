#pragma once

#include "SlotManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

class boModulationManager;

namespace bo::dsp { class WaveshaperCurveModel; }

namespace bo
{

class RandomizableMap;
class ParameterRandomizableStore;

/** Writes and reads the two persistent forms of an instance, both the framework's binary XML
    around one "Parameters" element:

    - the plug-in state block (getStateInformation / setStateInformation): parameters, locks,
      graphic-equaliser seeds, the test player's file, the waveshaper curve, the six comparison
      slots, modulation and the per-instance editor settings;
    - the preset block, the whole content of a ".vellicor2preset" file: parameters, seeds, curve
      and modulation.

    Neither block restores the ids that slots leave alone (SlotManager::isExcludedFromSlots), with
    one exception: the plug-in state restores the global settings among them
    (isRestoredOnlyByState), since a host hands the state back when it reopens a project.

    Loaded blocks are outside data: every section and every field is checked on its own, a field
    that does not read is skipped and the instance keeps its current value for it. A block that
    the framework cannot read, whose root is not "Parameters", or whose "formatVersion" is not 1
    changes nothing. */
class StateManager
{
public:
    /** The per-instance settings the processor keeps, and the after-restore call; each may be
        left empty. */
    struct Callbacks
    {
        std::function<float()> getUIScale;
        std::function<void (float)> setUIScale;
        std::function<int()> getSelectedTab;
        std::function<void (int)> setSelectedTab;
        std::function<juce::String()> getPresetDirectory, getThemeDirectory;
        std::function<void (const juce::String&)> setPresetDirectory, setThemeDirectory;
        std::function<bool()> getParameterArtEnabled, getAdaaEnabled, getDisplaySignalLevels;
        std::function<void (bool)> setParameterArtEnabled, setAdaaEnabled, setDisplaySignalLevels;
        std::function<int()> getOversamplingFactor, getLooperMode;
        std::function<void (int)> setOversamplingFactor, setLooperMode;
        std::function<void()> afterRestore;
    };

    /** The test player's file: the full path of the loaded file (empty when none) and the load.
        Filled by the processor once a test player exists. */
    struct PlayerAccess
    {
        std::function<juce::String()> getPath;
        std::function<void (const juce::File&)> load;
    };

    StateManager() = default;

    /** Set once by the processor's constructor; none is owned and any may be left out. The
        pitch-shifter refresh re-reads its parameters after a load. */
    void setup (juce::AudioProcessorValueTreeState* tree, SlotManager* slots,
                ParameterRandomizableStore* parameterStore, RandomizableMap* randomizableMap,
                std::function<void()> pitchShifterRefresh,
                GraphicEqSeedAccess secondEqSeeds, GraphicEqSeedAccess firstEqSeeds,
                PlayerAccess player, bo::dsp::WaveshaperCurveModel* curve,
                boModulationManager* modulation);

    Callbacks callbacks;

    void getState (juce::MemoryBlock& destData);
    bool setState (const void* data, int sizeInBytes);

    void getPresetState (juce::MemoryBlock& destData);
    bool setPresetState (const void* data, int sizeInBytes);

    //==============================================================================================
    static constexpr int formatVersion = 1;
    static constexpr const char* presetExtension = ".vellicor2preset";

    /** Preset files above this size are refused without being read. */
    static constexpr juce::int64 maxPresetFileBytes = 4 * 1024 * 1024;

    /** The whole content of a preset file; false when the file is missing, unreadable or larger
        than maxPresetFileBytes (the editor then shows "Load Failed"). */
    static bool readPresetFile (const juce::File& file, juce::MemoryBlock& content);

    /** Replaces the file's content with the block; false when it cannot be written. */
    static bool writePresetFile (const juce::File& file, const juce::MemoryBlock& content);

    /** True when the stored path names a regular file with one of the test player's audio
        extensions (wav, aiff, aif, flac, mp3, ogg). Only such a file is reopened from a state. */
    static bool isAcceptedPlayerFile (const juce::String& path);

    /** True for the global settings that presets and slots leave alone but the plug-in state
        restores: the limiter's threshold, attack, release, make-up and switch, "looperGain",
        "looperDisplayLargeIcons", "looperLimiterSwapped", "looperMode" and "advLoopTiedBuffers".
        The other ids that slots exclude are actions (the looper's transport pulses, the slot
        selectors, the slot stepping and the tuner switch) and are never restored: a load must not press them, and
        the state's current slot is restored on its own. */
    static bool isRestoredOnlyByState (const juce::String& parameterId);

    /** The largest UI scale a state may set (the editor's window stops at twice its design size). */
    static constexpr float maxUIScale = 2.0f;

private:
    /** The root element of a block, or nothing when the block does not read or is not ours. */
    std::unique_ptr<juce::XmlElement> readBlock (const void* data, int sizeInBytes) const;

    /** A state load restores every section in order; a preset load parameters, lock stores,
        seeds, curve and modulation, then stores the result into the current slot. */
    bool restore (const void* data, int sizeInBytes, bool isState);

    void restoreParameters (const juce::XmlElement& root, bool fromState);
    void restoreLockStores (const juce::XmlElement& root, bool fromState);
    void restoreSeeds (const juce::XmlElement& root);
    void restorePlayer (const juce::XmlElement& root);
    void restoreCurve (const juce::XmlElement& root);
    void restoreSlots (const juce::XmlElement& root);
    void restoreModulation (const juce::XmlElement& root);
    void restoreEditorSettings (const juce::XmlElement& root);

    void appendSeeds (juce::XmlElement& root) const;
    void appendCurve (juce::XmlElement& root) const;

    juce::AudioProcessorValueTreeState* tree = nullptr;
    SlotManager* slotManager = nullptr;
    ParameterRandomizableStore* parameterStore = nullptr;
    RandomizableMap* randomizableMap = nullptr;
    std::function<void()> refreshPitchShifter;
    GraphicEqSeedAccess eq2Seeds, eq1Seeds;
    PlayerAccess player;
    bo::dsp::WaveshaperCurveModel* curve = nullptr;
    boModulationManager* modulationManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateManager)
};

} // namespace bo
