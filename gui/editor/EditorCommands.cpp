/*
 * Turns the window's commands into calls on the processor and reports back through optional hooks.
 * A change of many values is packed into an action and passed to runInTransition, which hands it
 * to the processor to run in its own time; runWholesale has the panels built beforehand. The file
 * choosers only pick a file: savePresetTo and loadPresetFrom do the work and can be called without
 * a dialog. Failures of either end in showWarning.
 */
#include "EditorCommands.h"

#include "core/BoEffectAudioProcessor.h"
#include "core/StateManager.h"
#include "gui/FileDialogStart.h"
#include "gui/bindings/boRandomizationControlStrip.h"

namespace
{
    // The pattern is this extension behind a wildcard. Change both together, or the load dialog no
    // longer lists what savePresetTo writes.
    constexpr const char* presetExtension = ".vellicor2preset";
    constexpr const char* presetPattern = "*.vellicor2preset";
}

namespace bo::gui
{

EditorCommands::EditorCommands (BoEffectAudioProcessor& processorToUse)
    : processor (processorToUse)
{
}

EditorCommands::~EditorCommands() = default;

//==================================================================================================
void EditorCommands::undo()
{
    auto& undoManager = processor.getUndoManager();

    if (undoManager.canUndo())
        undoManager.undo();
}

void EditorCommands::redo()
{
    auto& undoManager = processor.getUndoManager();

    if (undoManager.canRedo())
        undoManager.redo();
}

bool EditorCommands::runInTransition (std::function<void()> action)
{
    // The weak reference is tested here, once for every action, so the actions themselves may
    // capture a plain this, as panicReset and randomiseAll do. The action is moved into the
    // closure because it may run after this call has returned.
    return processor.performWithTransition ([self = juce::WeakReference<EditorCommands> (this), action = std::move (action)]
                                            {
                                                if (self != nullptr)
                                                    action();
                                            });
}

bool EditorCommands::runWholesale (std::function<void()> action)
{
    // Comes before the transition because the action may run later and reaches only panels that
    // exist by then. The building happens at once, even if the transition is then refused.
    if (buildEveryPanel != nullptr)
        buildEveryPanel();

    return runInTransition (std::move (action));
}

void EditorCommands::panicReset()
{
    runInTransition ([this] { processor.requestReload(); });
}

//==================================================================================================
juce::File EditorCommands::presetFolder() const
{
    return existingFolderFor (processor.getRememberedPresetDirectory(),
                              juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}

void EditorCommands::savePreset()
{
    // The proposal already ends in the preset extension, so accepting it unchanged leaves
    // savePresetTo nothing to append.
    const auto proposal = proposedSaveFile (presetFolder(), juce::String ("preset") + presetExtension);
    auto chooser = std::make_shared<juce::FileChooser> ("Save Preset", proposal, presetPattern);
    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::warnAboutOverwriting;

    // launchAsync returns at once, and destroying a juce::FileChooser takes its dialog down. The
    // callback therefore captures the shared pointer, which keeps the chooser alive until the
    // result arrives.
    chooser->launchAsync (flags, [self = juce::WeakReference<EditorCommands> (this), chooser] (const juce::FileChooser& fc)
    {
        const auto file = fc.getResult();

        // A cancelled dialog gives a default juce::File, which must not reach savePresetTo.
        if (self != nullptr && file != juce::File())
            self->savePresetTo (file);
    });
}

void EditorCommands::loadPreset()
{
    auto chooser = std::make_shared<juce::FileChooser> ("Load Preset", presetFolder(), presetPattern);
    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    chooser->launchAsync (flags, [self = juce::WeakReference<EditorCommands> (this), chooser] (const juce::FileChooser& fc)
    {
        const auto file = fc.getResult();

        if (self != nullptr && file != juce::File())
            self->loadPresetFrom (file);
    });
}

bool EditorCommands::savePresetTo (const juce::File& chosen)
{
    // The dialogs write exactly the name typed; the load dialog lists only preset files.
    const auto file = withExtensionAppended (chosen, presetExtension);
    // Remembered before the write, so the next dialog opens in this folder even when the write
    // fails.
    processor.setRememberedPresetDirectory (file.getParentDirectory().getFullPathName());

    juce::MemoryBlock block;
    processor.getPresetState (block);

    if (bo::StateManager::writePresetFile (file, block))
        return true;

    showWarning ("Save Failed", "Could not save preset to file.");
    return false;
}

bool EditorCommands::loadPresetFrom (const juce::File& file)
{
    processor.setRememberedPresetDirectory (file.getParentDirectory().getFullPathName());

    // Outside data: a file too large to be a preset is refused unread, and a file that reads but
    // is not a preset changes nothing; both are reported.
    juce::MemoryBlock block;

    // The order of the two tests matters: setPresetState runs only on a block that was read
    // successfully.
    if (! bo::StateManager::readPresetFile (file, block) || ! processor.setPresetState (block.getData(), (int) block.getSize()))
    {
        showWarning ("Load Failed", "Could not load preset from file.");
        return false;
    }

    repaint();
    return true;
}

void EditorCommands::showWarning (const juce::String& title, const juce::String& message)
{
    if (onWarning != nullptr)
        onWarning (title, message);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

void EditorCommands::repaint()
{
    if (repaintPanels != nullptr)
        repaintPanels();
}

//==================================================================================================
void EditorCommands::copySlot()
{
    processor.getSlotManager().copyCurrentToClipboard();
}

void EditorCommands::pasteSlot()
{
    auto& slots = processor.getSlotManager();

    // Tested before the transition, so an empty clipboard causes neither a transition nor a
    // repaint.
    if (! slots.hasClipboard())
        return;

    runInTransition ([this] { processor.getSlotManager().pasteClipboardToCurrent(); });
    repaint();
}

void EditorCommands::selectSlot (int slot)
{
    processor.getSlotManager().requestSlot (slot);

    if (slotRequested != nullptr)
        slotRequested();
}

void EditorCommands::pulseParameter (const juce::String& parameterId)
{
    processor.pulseParameter (parameterId);
}

void EditorCommands::learnInputLevel()
{
    // Read once, before the calls below can change it. An idle processor gives true, so learning
    // starts and the label shows; a running one gives false, so it is cancelled and the label
    // hides.
    const auto start = ! processor.isCalibrationActive();

    if (start)
        processor.startInputCalibration();
    else
        processor.cancelInputCalibration();

    if (showLearning != nullptr)
        showLearning (start);
}

//==================================================================================================
void EditorCommands::randomiseAll (float amount)
{
    runWholesale ([this, amount]
    {
        // Tested when the action runs, not when it is queued, so a strip pointer cleared in the
        // meantime is noticed.
        if (strip != nullptr)
            strip->randomiseAction (amount);
    });
}

void EditorCommands::resetAll()
{
    runWholesale ([this]
    {
        if (strip != nullptr)
            strip->resetAction();
    });
}

} // namespace bo::gui
