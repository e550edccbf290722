/*
 * Picks starting folders and file names for file dialogs by querying the disk at the time of the
 * call; nothing is created or reserved.
 */
#include "gui/FileDialogStart.h"

namespace bo::gui
{

juce::File existingFolderFor (const juce::String& rememberedPath, const juce::File& preferred)
{
    // The absolute-path test comes before a File is built, because juce::File asserts in debug
    // builds when given a relative path.
    if (rememberedPath.isNotEmpty() && juce::File::isAbsolutePath (rememberedPath) && juce::File (rememberedPath).isDirectory())
        return juce::File (rememberedPath);

    if (preferred.isDirectory())
        return preferred;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File proposedSaveFile (const juce::File& folder, const juce::String& fileName)
{
    const auto proposal = folder.getChildFile (fileName);

    if (! proposal.exists())
        return proposal;

    // The extension keeps its dot, so "preset.vellicor2preset" splits into "preset" and
    // ".vellicor2preset", and n = 2 gives "preset (2).vellicor2preset".
    const auto name = proposal.getFileNameWithoutExtension(), extension = proposal.getFileExtension();

    for (int n = 2; n < 10000; ++n)
    {
        const auto numbered = folder.getChildFile (name + " (" + juce::String (n) + ")" + extension);

        if (! numbered.exists())
            return numbered;
    }

    return proposal;   // a folder this full keeps the plain name

}

juce::File withExtensionAppended (const juce::File& chosen, const juce::String& extension)
{
    if (chosen.getFileName().endsWithIgnoreCase (extension))
        return chosen;

    // Appends to the full name because withFileExtension would replace what follows the last dot,
    // turning "Lead 1.5" into "Lead 1.vellicor2preset".
    return chosen.getSiblingFile (chosen.getFileName() + extension);
}

} // namespace bo::gui
