#pragma once

#include <juce_core/juce_core.h>

/** Where the program's file dialogs open and what their save dialogs propose.

    A dialog given a folder that does not exist opens in its parent with the folder's name as the
    file name (the framework's own dialog and kdialog both do), so a user who pressed Return would
    save a file called "Documents" into the home folder. Every dialog is therefore given a folder
    that exists, and every save dialog a file name that carries the right extension. */
namespace bo::gui
{

/** The remembered folder when it is an absolute path naming an existing folder; else the
    preferred folder (documents, desktop) when it exists; else the user's home folder. */
juce::File existingFolderFor (const juce::String& rememberedPath, const juce::File& preferred);

/** The file a save dialog proposes: fileName ("preset.vellicor2preset") in the folder, or, when a
    file of that name exists, the first free "name (2).ext", "name (3).ext", ..., so that pressing
    Return on the proposal never replaces a file. */
juce::File proposedSaveFile (const juce::File& folder, const juce::String& fileName);

/** The chosen file with the extension (".vellicor2preset") appended unless its name already ends
    in it, in any letter case (the dialogs list files regardless of case). A name with dots of its
    own keeps them: "Lead 1.5" becomes "Lead 1.5.vellicor2preset". */
juce::File withExtensionAppended (const juce::File& chosen, const juce::String& extension);

} // namespace bo::gui
