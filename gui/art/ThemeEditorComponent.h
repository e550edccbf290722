#pragma once

#include "gui/art/ColourRow.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>
#include <memory>

class boCustomLookAndFeel;

namespace bo
{
class Theme;
}

namespace bo::gui
{

/** Edits every field of the process-wide Theme while the plug-in runs: 24 colour rows, the two
    alpha sliders and the two flags. Every edit goes into the Theme at once and is applied to the
    whole editor (look and feel, onThemeChanged, Theme::onChange).

    The buttons: "Store" writes the default theme file, "Init" returns to the built-in colours,
    "Rnd" gives every marked row a random opaque colour, "Inv" inverts every row, "Del" deletes the
    default theme file after asking, "Save As" and "Load" write and read a chosen ".thm" file, and
    "Folder" shows the theme folder in the file browser.

    Hosted by the editor's theme editor window, sized 450 x 810; the window gives it the editor's
    look and feel and the two callbacks. Message thread only. */
class ThemeEditorComponent : public juce::Component
{
public:
    explicit ThemeEditorComponent (boCustomLookAndFeel& lookAndFeel);
    ~ThemeEditorComponent() override;

    /** Called after every applied change (the window repaints the plug-in editor). */
    std::function<void()> onThemeChanged;

    /** Called with the folder of every file chosen in Save As or Load (the processor remembers it). */
    std::function<void (const juce::String&)> onThemeDirectoryChosen;

    static constexpr int numColourRows = 24;

    /** Re-applies the theme: look and feel, label colours, repaint, onThemeChanged, Theme::onChange. */
    void applyChanges();

    /** Copies every Theme field into its control without reporting or applying anything. */
    void refreshFromTheme();

    void randomiseMarkedRows();
    void invertAllRows();

    /** Asks whether to delete the default theme file; on "Delete" deletes it and resets the theme. */
    void confirmDeleteTheme();

    /** The answer to the delete question: 1 deletes, anything else does nothing. */
    void deleteThemeAnswered (int result);

    void saveThemeAs();
    void loadTheme();
    void revealThemeFolder();

    /** The file chooser results. An empty file (dialog cancelled) does nothing. Otherwise the
        file's folder becomes the last theme folder and is reported; Save writes the theme to the
        file, with ".thm" as its extension; Load reads it and, when it could, refreshes and applies. */
    void saveThemeTo (const juce::File& chosen);
    void loadThemeFrom (const juce::File& chosen);

    /** Where the choosers open: the last theme folder when it still exists, else the desktop,
        else (no desktop folder either) the home folder. Save As proposes "theme.thm" there. */
    static juce::File getChooserStartFolder();

    /** How the delete question is asked: shows it and later calls the answer function with the
        result (1 = "Delete"). An asynchronous message box unless a test replaces it. */
    std::function<void (std::function<void (int)>)> askDeleteQuestion;

    /** How a folder is shown in the file browser; a test may replace it. */
    std::function<void (const juce::File&)> showFolder;

    //==============================================================================================
    ColourRow& getColourRow (int index)                { return *colourRows[(size_t) index]; }
    SliderRow& getDisabledAlphaRow()                   { return *disabledAlphaRow; }
    SliderRow& getGraphGridAlphaRow()                  { return *graphGridAlphaRow; }
    juce::ToggleButton& getDitherToggle()              { return ditherToggle; }
    juce::ToggleButton& getVisualizerOutlineToggle()   { return outlineToggle; }
    juce::TextButton& getButton (const juce::String& text);
    juce::Viewport& getViewport()                      { return viewport; }
    juce::Component& getContent()                      { return content; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    /** One colour row slot: its label and the Theme field it edits. */
    struct ColourField
    {
        const char* label;
        juce::Colour Theme::* field;
    };

    static const std::array<ColourField, numColourRows>& colourFields();

    void addColourRow (std::unique_ptr<ColourRow>& slot, const juce::String& label, juce::Colour colour,
                       std::function<void (juce::Colour)> setter);
    void recolourRows (bool markedOnly, const std::function<juce::Colour (juce::Colour)>& recolour);
    void rememberFolderOf (const juce::File& chosen);
    void launchChooser (const juce::String& title, const juce::File& start, int chooserFlags,
                        std::function<void (const juce::File&)> handler);

    boCustomLookAndFeel& lookAndFeel;
    std::array<std::unique_ptr<ColourRow>, numColourRows> colourRows;
    std::unique_ptr<SliderRow> disabledAlphaRow, graphGridAlphaRow;
    juce::ToggleButton ditherToggle { "d" }, outlineToggle { "Visualizer Outline" };
    juce::TextButton storeButton { "Store" }, initButton { "Init" }, randomButton { "Rnd" }, invertButton { "Inv" },
                     deleteButton { "Del" }, saveAsButton { "Save As" }, loadButton { "Load" }, folderButton { "Folder" };
    juce::Viewport viewport;
    juce::Component content;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ThemeEditorComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeEditorComponent)
};

} // namespace bo::gui
