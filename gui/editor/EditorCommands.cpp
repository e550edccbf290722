#include "BoEffectAudioProcessorEditor.h"

// The header's and the slot row's command actions (undo and redo, panic reset, presets, slot
// selection, copy and paste, wholesale randomise and reset) and the modulation editor. Each button is
// wired to its function here; the actions themselves arrive with the editor commands.

void BoEffectAudioProcessorEditor::undo() {}
void BoEffectAudioProcessorEditor::redo() {}
void BoEffectAudioProcessorEditor::panicReset() {}
void BoEffectAudioProcessorEditor::savePreset() {}
void BoEffectAudioProcessorEditor::loadPreset() {}
void BoEffectAudioProcessorEditor::copySlot() {}
void BoEffectAudioProcessorEditor::pasteSlot() {}
void BoEffectAudioProcessorEditor::randomiseAll (float) {}
void BoEffectAudioProcessorEditor::resetAll() {}
void BoEffectAudioProcessorEditor::selectSlot (int) {}
void BoEffectAudioProcessorEditor::pulseParameter (const juce::String&) {}
void BoEffectAudioProcessorEditor::showModulatorModal (const juce::String&, const juce::String&, juce::Rectangle<int>) {}
