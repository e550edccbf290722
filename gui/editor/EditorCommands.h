#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class BoEffectAudioProcessor;

namespace bo
{
class boRandomizationControlStrip;
}

namespace bo::gui
{

/** The editor's commands on the processor: undo and redo, the panic reset, presets (with their
    file choosers), slot copy, paste, selection and the slot arrows' pulse, the input-level
    learning, and the header strip's wholesale randomise and reset.

    Changes of many values at once run inside the processor's click-free transition; an action
    that runs once the output is silent, and a chooser's result, does nothing once this object is
    gone (the editor that owns it has closed). The window is reached only through the hooks below,
    each of which may be left empty, so the commands also work without a window. Message thread
    only. */
class EditorCommands
{
public:
    explicit EditorCommands (BoEffectAudioProcessor& processorToUse);
    ~EditorCommands();

    /** On the processor's undo manager, when it can undo / redo; nothing otherwise. */
    void undo();
    void redo();

    /** Prepares the whole effect chain again (tails and states cleared) inside a transition. */
    void panicReset();

    /** Open a file chooser; its result goes to savePresetTo / loadPresetFrom. Both open in
        presetFolder(); the save dialog proposes a preset name in it that is not taken yet. */
    void savePreset();
    void loadPreset();

    /** The folder the preset dialogs open in: the remembered preset folder when it still exists,
        else the user's documents folder when it exists, else the home folder. */
    juce::File presetFolder() const;

    /** The chooser results: write the preset block over the file, or read a preset and apply it.
        Each remembers the file's folder and reports a failure in a warning box ("Save Failed",
        "Load Failed"); a file that is not a preset, or too large to be one, changes nothing. A
        name saved without the preset extension gets it appended, so the load dialog lists it. */
    bool savePresetTo (const juce::File& file);
    bool loadPresetFrom (const juce::File& file);

    void copySlot();
    /** Pastes the copied slot inside a transition; nothing at all with an empty clipboard. */
    void pasteSlot();
    /** Asks the slot manager for the slot; slotRequested follows. */
    void selectSlot (int slot);
    /** Sets the parameter to 1 and, through a step the processor posts, back to 0. */
    void pulseParameter (const juce::String& parameterId);

    /** Starts the input-level learning, or cancels it while it runs; showLearning follows. (The
        editor's follow-up finishes it once the audio thread has gathered enough.) */
    void learnInputLevel();

    /** The header strip's randomise and reset, as a click on it: every panel built first
        (buildEveryPanel), then the strip's own action on the group "global" and its fan-out to
        every panel, all inside one transition (a second request while it runs is refused). */
    void randomiseAll (float amount);
    void resetAll();

    /** Runs the action inside the processor's transition, unless this object is gone by then;
        false when a transition is running already (the action is dropped). */
    bool runInTransition (std::function<void()> action);

    /** buildEveryPanel, then runInTransition. */
    bool runWholesale (std::function<void()> action);

    /** Shows a warning box (asynchronous), or hands it to onWarning when that is set. */
    void showWarning (const juce::String& title, const juce::String& message);
    std::function<void (const juce::String& title, const juce::String& message)> onWarning;

    //==============================================================================================
    // What the commands reach of the window.

    /** The header's randomise / reset strip, whose actions randomiseAll and resetAll run. */
    bo::boRandomizationControlStrip* strip = nullptr;
    /** Builds every tab and binds the bottom section, so a wholesale change reaches every panel. */
    std::function<void()> buildEveryPanel;
    /** Repaints the panels after a preset load or a paste. */
    std::function<void()> repaintPanels;
    /** A slot switch was requested (the slot row recolours). */
    std::function<void()> slotRequested;
    /** Shows or hides the header's "learning..." label. */
    std::function<void (bool visible)> showLearning;

private:
    void repaint();

    BoEffectAudioProcessor& processor;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EditorCommands)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorCommands)
};

} // namespace bo::gui
