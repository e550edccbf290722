#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class boModulationManager;

namespace bo::dsp { class WaveshaperCurveModel; }

namespace bo
{

class EffectChain;

/** Text access to one graphic equaliser's seeds: its seeds as text, a text read back (a text that
    does not read leaves the seeds as they are) and the reset to zero seeds. The processor fills it
    with the equaliser's own operations; an empty one means "no equaliser". */
struct GraphicEqSeedAccess
{
    std::function<juce::String()> toText;
    std::function<void (const juce::String&)> fromText;
    std::function<void()> reset;

    bool isPresent() const noexcept { return toText != nullptr && fromText != nullptr && reset != nullptr; }
};

namespace core
{

/** Six comparison slots (A to F, indices 0 to 5) holding alternative settings of the whole
    effect, and a one-entry clipboard.

    A slot holds the normalised values of every parameter except the excluded ones, both graphic
    equalisers' seeds, the waveshaper curve and the modulation. Switching stores the current
    settings into the slot being left, fades the audio out over 256 samples on the audio thread,
    applies the target slot on the message thread while the audio is silent, and fades back in.

    Threads: switches are started on the message thread only. A request that arrives on another
    thread (host automation of the slot parameters on the audio thread or a host thread) is
    recorded and carried out by the message thread. The slot trees, their modulation and the
    clipboard are guarded by a lock that the message thread and the state reader and writer take;
    the audio thread never takes it and talks to the rest through atomics. */
class SlotManager : private juce::AsyncUpdater,
                    private juce::AudioProcessorParameter::Listener
{
public:
    static constexpr int numSlots = 6;
    static constexpr int fadeLength = 256;

    enum FadeState : int { idle = 0, fadingOut = 1, silent = 2, fadingIn = 3 };

    /** A complete set of slots, handed from the state reader to the manager. */
    struct SlotsSnapshot
    {
        std::array<juce::ValueTree, numSlots> trees;
        std::array<std::unique_ptr<juce::XmlElement>, numSlots> modulation;
        int currentSlot = 0;
    };

    SlotManager();
    ~SlotManager() override;

    /** Set once by the processor's constructor; none is owned. Any may be left out. */
    void setup (juce::AudioProcessor* processor, EffectChain* chain,
                GraphicEqSeedAccess secondEqSeeds, GraphicEqSeedAccess firstEqSeeds,
                bo::dsp::WaveshaperCurveModel* curve, boModulationManager* modulation);

    /** Called on the message thread whenever a switch starts (the processor watches switches
        that start while no audio is processed). */
    std::function<void()> onSwitchStarted;

    /** Message thread: listens to the slot-select and stepping parameters of the tree. */
    void attach (juce::AudioProcessorValueTreeState& tree);

    /** Audio thread, from prepareToPlay (never concurrently with processing): sizes the gain
        buffer for blocks of up to maximumBlockSize samples. */
    void prepare (int maximumBlockSize);

    /** Asks for a switch to the slot. On the message thread it starts at once; elsewhere it is
        recorded for the message thread. Refused silently for an index outside 0..5, the current
        slot, or while a switch or an apply is pending. Returns true when the switch started or
        was recorded. */
    bool requestSlot (int index);

    /** Stores the current settings into the slot (nothing for an index outside 0..5). */
    void captureSlot (int index);

    /** Audio thread: the fade gains of the block, applied to the input. */
    void processPreStage (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    /** Audio thread: the same gains, applied after the output stage. */
    void processPostStage (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    /** Message thread: the current settings into the clipboard. */
    void copyCurrentToClipboard();

    /** Message thread: the clipboard to the live parameters (nothing while it is empty). */
    void pasteClipboardToCurrent();
    bool hasClipboard() const;

    /** Waits up to `tries` milliseconds, in 1 ms steps, while a switch is in progress. */
    void waitUntilIdle (int tries) const;

    /** A copy of the slot's tree; invalid for an empty slot or an index outside 0..5. */
    juce::ValueTree getSlotTree (int index) const;

    /** A copy of the slot's modulation element; none for an index outside 0..5. */
    std::unique_ptr<juce::XmlElement> getSlotModulation (int index) const;

    /** Replaces every slot and the current index (limited to 0..5); the live parameters stay. */
    void restoreSnapshot (SlotsSnapshot snapshot);

    /** Message thread, only while no audio is processed: finishes a running switch at once, so
        its slot is applied and later requests are not refused for ever. */
    void completeWithoutAudio();

    int getCurrentSlot() const noexcept   { return currentSlot.load(); }
    int getTargetSlot() const noexcept    { return targetSlot.load(); }
    int getFadeState() const noexcept     { return fadeState.load(); }
    bool isApplyPending() const noexcept  { return applyPending.load(); }
    bool isIdle() const noexcept          { return fadeState.load() == idle && ! applyPending.load() && pendingRequest.load() < 0; }

    /** True for ids that slots, the clipboard and presets never store, apply or reset: ids
        starting with "looper", "limiter", "selectSlot" or "snapshotSlot", "advLoopTiedBuffers" and
        "tunerEnabled". The plug-in state restores the global settings among them, never the
        actions (StateManager::isRestoredOnlyByState). The tuner switch counts as an action: it
        mutes the output, and a load or a slot switch that turned it on would leave a project
        silent, with no tuner shown while no editor is open. */
    static bool isExcludedFromSlots (const juce::String& parameterId);

    static const juce::Identifier slotType, clipboardType;
    static const juce::Identifier eq2SeedsProperty, eq1SeedsProperty, curveProperty;

private:
    void handleAsyncUpdate() override;
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    bool startSwitch (int index);
    void applyTarget();
    juce::ValueTree captureTree (const juce::Identifier& type) const;
    void applyTree (const juce::ValueTree& tree, const juce::XmlElement* modulationElement);
    void applyDefaults();
    void updateSlotButtons (int index);
    void detachFromTree();

    // Not owned; set once.
    juce::AudioProcessorValueTreeState* tree = nullptr;
    EffectChain* chain = nullptr;
    juce::AudioProcessor* processor = nullptr;
    GraphicEqSeedAccess eq2Seeds, eq1Seeds;
    bo::dsp::WaveshaperCurveModel* curve = nullptr;
    boModulationManager* modulationManager = nullptr;

    /** The ranged parameters a slot stores, in the processor's order. */
    std::vector<juce::RangedAudioParameter*> slotted;

    /** The eight listened parameters: selectSlotA..F, then previous, then next. */
    std::array<juce::RangedAudioParameter*, 8> listened {};

    mutable juce::CriticalSection slotLock;
    std::array<juce::ValueTree, numSlots> slots;
    std::array<std::unique_ptr<juce::XmlElement>, numSlots> slotModulation;
    juce::ValueTree clipboard;
    std::unique_ptr<juce::XmlElement> clipboardModulation;

    std::atomic<int> currentSlot { 0 };
    std::atomic<bool> updatingSlotButtons { false };
    std::atomic<float> lastPrevValue { 0.0f }, lastNextValue { 0.0f };
    std::atomic<int> fadeState { idle };
    std::atomic<int> targetSlot { -1 };
    std::atomic<bool> applyPending { false };
    std::atomic<int> pendingRequest { -1 };

    // Audio thread only.
    int fadePosition = 0;
    float fadeGain = 1.0f;
    std::vector<float> gains;
    bool postStagePending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotManager)
};

} // namespace core

using core::SlotManager;

} // namespace bo
