#include "BoEffectAudioProcessorEditor.h"

#include "core/BoEffectAudioProcessor.h"
#include "core/StateManager.h"
#include "gui/CallOut.h"
#include "gui/FileDialogStart.h"
#include "gui/views/boModulatorModal.h"

// The header's and the slot row's command actions: undo and redo, panic reset, presets, slot
// selection, copy and paste, the wholesale randomise and reset of every tab, and the modulation
// editor. Changes of many values at once run inside the processor's click-free transition; each
// posted or deferred action holds a safe pointer and does nothing once the editor is gone.

namespace
{
    constexpr const char* presetExtension = ".vellicor2preset";
    constexpr const char* presetPattern = "*.vellicor2preset";
}

//==================================================================================================
void BoEffectAudioProcessorEditor::undo()
{
    auto& undoManager = processor.getUndoManager();

    if (undoManager.canUndo())
        undoManager.undo();
}

void BoEffectAudioProcessorEditor::redo()
{
    auto& undoManager = processor.getUndoManager();

    if (undoManager.canRedo())
        undoManager.redo();
}

bool BoEffectAudioProcessorEditor::runInTransition (std::function<void()> action)
{
    return processor.performWithTransition ([safe = SafePointer<BoEffectAudioProcessorEditor> (this), action = std::move (action)]
                                            {
                                                if (safe != nullptr)
                                                    action();
                                            });
}

void BoEffectAudioProcessorEditor::panicReset()
{
    runInTransition ([this] { processor.requestReload(); });
}

//==================================================================================================
juce::File BoEffectAudioProcessorEditor::presetFolder() const
{
    return bo::gui::existingFolderFor (processor.getRememberedPresetDirectory(),
                                       juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}

void BoEffectAudioProcessorEditor::savePreset()
{
    const auto proposal = bo::gui::proposedSaveFile (presetFolder(), juce::String ("preset") + presetExtension);
    auto chooser = std::make_shared<juce::FileChooser> ("Save Preset", proposal, presetPattern);
    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::warnAboutOverwriting;

    chooser->launchAsync (flags, [safe = SafePointer<BoEffectAudioProcessorEditor> (this), chooser] (const juce::FileChooser& fc)
    {
        const auto file = fc.getResult();

        if (safe != nullptr && file != juce::File())
            safe->savePresetTo (file);
    });
}

void BoEffectAudioProcessorEditor::loadPreset()
{
    auto chooser = std::make_shared<juce::FileChooser> ("Load Preset", presetFolder(), presetPattern);
    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    chooser->launchAsync (flags, [safe = SafePointer<BoEffectAudioProcessorEditor> (this), chooser] (const juce::FileChooser& fc)
    {
        const auto file = fc.getResult();

        if (safe != nullptr && file != juce::File())
            safe->loadPresetFrom (file);
    });
}

bool BoEffectAudioProcessorEditor::savePresetTo (const juce::File& chosen)
{
    // The dialogs write exactly the name typed; the load dialog lists only preset files.
    const auto file = bo::gui::withExtensionAppended (chosen, presetExtension);
    processor.setRememberedPresetDirectory (file.getParentDirectory().getFullPathName());

    juce::MemoryBlock block;
    processor.getPresetState (block);

    if (bo::StateManager::writePresetFile (file, block))
        return true;

    showWarning ("Save Failed", "Could not save preset to file.");
    return false;
}

bool BoEffectAudioProcessorEditor::loadPresetFrom (const juce::File& file)
{
    processor.setRememberedPresetDirectory (file.getParentDirectory().getFullPathName());

    // Outside data: a file too large to be a preset is refused unread, and a file that reads but
    // is not a preset changes nothing; both are reported.
    juce::MemoryBlock block;

    if (! bo::StateManager::readPresetFile (file, block) || ! processor.setPresetState (block.getData(), (int) block.getSize()))
    {
        showWarning ("Load Failed", "Could not load preset from file.");
        return false;
    }

    repaintPanels();
    return true;
}

void BoEffectAudioProcessorEditor::showWarning (const juce::String& title, const juce::String& message)
{
    if (onWarning != nullptr)
        onWarning (title, message);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

void BoEffectAudioProcessorEditor::repaintPanels()
{
    for (auto* c : { static_cast<juce::Component*> (preContent.get()), static_cast<juce::Component*> (toneContent.get()),
                     static_cast<juce::Component*> (postContent.get()), static_cast<juce::Component*> (bottomSection.get()) })
        if (c != nullptr)
            c->repaint();
}

//==================================================================================================
void BoEffectAudioProcessorEditor::copySlot()
{
    processor.getSlotManager().copyCurrentToClipboard();
}

void BoEffectAudioProcessorEditor::pasteSlot()
{
    auto& slots = processor.getSlotManager();

    if (! slots.hasClipboard())
        return;

    runInTransition ([this] { processor.getSlotManager().pasteClipboardToCurrent(); });
    repaintPanels();
}

void BoEffectAudioProcessorEditor::selectSlot (int slot)
{
    processor.getSlotManager().requestSlot (slot);
    updateSlotButtonColours();
}

void BoEffectAudioProcessorEditor::pulseParameter (const juce::String& parameterId)
{
    processor.pulseParameter (parameterId);
}

//==================================================================================================
bool BoEffectAudioProcessorEditor::runWholesale (std::function<void()> action)
{
    buildPreTab();
    buildToneTab();
    buildPostTab();
    bindBottomSection();

    return runInTransition (std::move (action));
}

void BoEffectAudioProcessorEditor::randomiseAll (float amount)
{
    runWholesale ([this, amount] { header.randomizationStrip.randomiseAction (amount); });
}

void BoEffectAudioProcessorEditor::resetAll()
{
    runWholesale ([this] { header.randomizationStrip.resetAction(); });
}

void BoEffectAudioProcessorEditor::randomiseEveryPanel (float amount)
{
    for (auto* content : { static_cast<bo::gui::TabContent*> (preContent.get()), static_cast<bo::gui::TabContent*> (toneContent.get()),
                           static_cast<bo::gui::TabContent*> (postContent.get()) })
        if (content != nullptr)
            content->randomiseAll();

    if (bottomSection != nullptr)
        bottomSection->randomiseLimiter();

    if (toneBuilt && toneContent != nullptr)
        toneContent->randomiseEqualiserBands (amount);
}

void BoEffectAudioProcessorEditor::resetEveryPanel()
{
    for (auto* content : { static_cast<bo::gui::TabContent*> (preContent.get()), static_cast<bo::gui::TabContent*> (toneContent.get()),
                           static_cast<bo::gui::TabContent*> (postContent.get()) })
        if (content != nullptr)
            content->resetAll();

    if (bottomSection != nullptr)
        bottomSection->resetLimiter();

    if (toneBuilt && toneContent != nullptr)
        toneContent->resetEqualiserBands();
}

//==================================================================================================
void BoEffectAudioProcessorEditor::showModulatorModal (const juce::String& parameterId, const juce::String& displayName,
                                                       juce::Rectangle<int> screenArea)
{
    closeCallOut();

    auto modal = bo::gui::makeModulatorModal (lookAndFeel, processor, parameterId, displayName);
    modulatorModal = modal.get();
    watchCallOut (bo::gui::launchModulatorModal (std::move (modal), screenArea, bo::gui::callout::keepInsideFor (*this)), screenArea);
}
