/*
 * Keeps a scrolling list of controls and the process-wide Theme in step. A control's callback
 * writes its one field and then applies the theme. Init, Delete, Load and the random and invert
 * actions change many fields first, bring the controls in line without their callbacks, and apply
 * once at the end. One table links each colour row to its field, and its order also decides the
 * layout. The delete question and the file choosers answer later, so their answers check a weak
 * reference before touching the editor.
 */
#include "gui/art/ThemeEditorComponent.h"

#include "core/SettingsManager.h"
#include "gui/FileDialogStart.h"
#include "gui/Theme.h"
#include "gui/boCustomLookAndFeel.h"

#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace bo::gui
{

namespace
{
    // The 27 rows (24 colours, two sliders, one toggle) end at 5 + 26 * 28 + 26 = 759, so a
    // content height of 766 leaves 7 px below the last. A further row needs a larger
    // contentHeight.
    constexpr int rowPitch = 28, rowHeight = 26, firstRowY = 5, contentHeight = 766;

    /** Opens a folder in the desktop's file browser. The path goes to xdg-open as one argument,
        never through a shell, so no character in it can change the command. The browser runs in a
        grandchild, so nothing is left waiting to be reaped. */
    void openFolderInFileBrowser (const juce::File& folder)
    {
        // Built before the fork, so the child does not have to allocate it: in a process with
        // several threads, the heap lock may be held by a thread the child does not have.
        const std::string path = folder.getFullPathName().toStdString();
        const pid_t child = fork();

        if (child == 0)
        {
            // A session of its own detaches the browser from the host's session and terminal.
            setsid();

            if (fork() == 0)
            {
                // execlp returns only when it fails. _exit then ends the copy of the host without
                // running its exit handlers or static destructors.
                execlp ("xdg-open", "xdg-open", path.c_str(), (char*) nullptr);
                _exit (127);
            }

            _exit (0);
        }

        // The wait is short, because the child exits straight after its own fork. If the first
        // fork failed, child is negative and nothing is shown.
        if (child > 0)
            waitpid (child, nullptr, 0);
    }

    // The order of the buttons matters: the first one gives the result 1, which
    // deleteThemeAnswered takes as consent.
    void askWithMessageBox (std::function<void (int)> answer)
    {
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                 .withTitle ("Delete Theme")
                                 .withMessage ("Are you sure you want to delete the theme file?\nThis will revert to defaults on next load.")
                                 .withButton ("Delete")
                                 .withButton ("Cancel");

        juce::AlertWindow::showAsync (options, std::move (answer));
    }
}

// Entry i belongs to colourRows[i] in the constructor, refreshFromTheme, recolourRows and resized.
// Moving an entry also moves its row, and resized puts the extra rows before the fixed positions
// 16, 20 and 23. The array size is fixed, so an entry left out would hold a null label and a null
// field pointer.
const std::array<ThemeEditorComponent::ColourField, ThemeEditorComponent::numColourRows>& ThemeEditorComponent::colourFields()
{
    static const std::array<ColourField, numColourRows> fields { {
        { "Background", &Theme::backgroundColour },
        { "Fill (Accent)", &Theme::fillColour },
        { "Slider Track", &Theme::sliderTrackColour },
        { "Button Track", &Theme::buttonTrackColour },
        { "Randomizable", &Theme::randomizableColour },
        { "Text", &Theme::textColour },
        { "Outline", &Theme::outlineColour },
        { "Group Title Bar", &Theme::groupTitleBarColour },
        { "Group Title Text", &Theme::groupTitleBarTextColour },
        { "Group Background", &Theme::groupBkgColour },
        { "Button Text", &Theme::buttonTextColour },
        { "Low Fill", &Theme::lowFillColour },
        { "High Fill", &Theme::highFillColour },
        { "Modulation", &Theme::modulationColour },
        { "Meter Bkg", &Theme::meterBkgColour },
        { "Disabled Overlay", &Theme::disabledOverlayColour },
        { "Parameter Art", &Theme::parameterArtColour },
        { "Graph Background", &Theme::graphBackgroundColour },
        { "Graph Line", &Theme::graphLineColour },
        { "Graph Grid", &Theme::graphGridColour },
        { "Visualizer Left", &Theme::visualizerLeftColour },
        { "Visualizer Right", &Theme::visualizerRightColour },
        { "Visualizer Bkg", &Theme::visualizerBackgroundColour },
        { "Tab Background", &Theme::tabBackgroundColour },
    } };

    return fields;
}

ThemeEditorComponent::ThemeEditorComponent (boCustomLookAndFeel& lnf)
    : askDeleteQuestion (askWithMessageBox), showFolder (openFolderInFileBrowser), lookAndFeel (lnf)
{
    setLookAndFeel (&lnf);
    auto& theme = Theme::getInstance();

    for (size_t i = 0; i < colourRows.size(); ++i)
    {
        // The setter captures the field pointer by value, because it runs long after this loop has
        // ended.
        const auto field = colourFields()[i].field;
        addColourRow (colourRows[i], colourFields()[i].label, theme.*field,
                      [field] (juce::Colour c) { Theme::getInstance().*field = c; });
    }

    disabledAlphaRow = std::make_unique<SliderRow> ("Disabled Alpha", theme.disabledOverlayAlpha, 0.0f, 1.0f, lnf.textColour);
    disabledAlphaRow->onValueChanged = [this] (float v)
    {
        Theme::getInstance().disabledOverlayAlpha = v;
        applyChanges();
    };
    content.addAndMakeVisible (*disabledAlphaRow);

    graphGridAlphaRow = std::make_unique<SliderRow> ("Graph Grid Alpha", theme.graphGridAlpha, 0.0f, 1.0f, lnf.textColour);
    graphGridAlphaRow->onValueChanged = [this] (float v)
    {
        Theme::getInstance().graphGridAlpha = v;
        applyChanges();
    };
    content.addAndMakeVisible (*graphGridAlphaRow);

    // Set without a notification, so filling in the controls does not apply the theme.
    ditherToggle.setToggleState (theme.disabledOverlayDither, juce::dontSendNotification);
    ditherToggle.onClick = [this]
    {
        Theme::getInstance().disabledOverlayDither = ditherToggle.getToggleState();
        applyChanges();
    };
    content.addAndMakeVisible (ditherToggle);

    outlineToggle.setToggleState (theme.visualizerOutline, juce::dontSendNotification);
    outlineToggle.onClick = [this]
    {
        Theme::getInstance().visualizerOutline = outlineToggle.getToggleState();
        applyChanges();
    };
    content.addAndMakeVisible (outlineToggle);

    // The false keeps ownership here: content is a member, so the viewport must not delete it.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    storeButton.onClick = [] { Theme::getInstance().saveToDefaultFile(); };
    // refreshFromTheme reports nothing, so the explicit applyChanges is what makes the reset
    // visible outside the controls.
    initButton.onClick = [this]
    {
        Theme::getInstance().resetToDefaults();
        refreshFromTheme();
        applyChanges();
    };
    randomButton.onClick = [this] { randomiseMarkedRows(); };
    invertButton.onClick = [this] { invertAllRows(); };
    deleteButton.onClick = [this] { confirmDeleteTheme(); };
    saveAsButton.onClick = [this] { saveThemeAs(); };
    loadButton.onClick = [this] { loadTheme(); };
    folderButton.onClick = [this] { revealThemeFolder(); };

    for (auto* b : { &storeButton, &initButton, &randomButton, &invertButton, &deleteButton, &saveAsButton, &loadButton, &folderButton })
        addAndMakeVisible (b);
}

// An open chooser is closed first, while the editor is still whole. content is declared after
// viewport and so is destroyed before it, which is why it is detached here. The look and feel is
// owned elsewhere, so the component lets go of it too.
ThemeEditorComponent::~ThemeEditorComponent()
{
    chooser.reset();
    viewport.setViewedComponent (nullptr, false);
    setLookAndFeel (nullptr);
}

void ThemeEditorComponent::addColourRow (std::unique_ptr<ColourRow>& slot, const juce::String& label, juce::Colour colour,
                                         std::function<void (juce::Colour)> setter)
{
    slot = std::make_unique<ColourRow> (label, colour, lookAndFeel.textColour, lookAndFeel);
    slot->onColourChanged = [this, setter = std::move (setter)] (juce::Colour c)
    {
        // The field must be written first, since applyChanges passes on whatever the Theme holds
        // at that moment.
        setter (c);
        applyChanges();
    };
    content.addAndMakeVisible (*slot);
}

juce::TextButton& ThemeEditorComponent::getButton (const juce::String& text)
{
    for (auto* b : { &storeButton, &initButton, &randomButton, &invertButton, &deleteButton, &saveAsButton, &loadButton })
        if (b->getButtonText() == text)
            return *b;

    // Any text that matches none of the other seven buttons also ends here, so a misspelt name
    // gives the Folder button, not an error.
    return folderButton;
}

//==================================================================================================
void ThemeEditorComponent::applyChanges()
{
    // Comes first, because the label colours below are read from the look and feel. The two
    // callbacks come last, when the look and feel and the labels already have their new colours.
    lookAndFeel.applyTheme();

    for (auto& row : colourRows)
        row->getLabel().setColour (juce::Label::textColourId, lookAndFeel.textColour);

    for (auto* row : { disabledAlphaRow.get(), graphGridAlphaRow.get() })
        row->getLabel().setColour (juce::Label::textColourId, lookAndFeel.textColour);

    repaint();

    if (onThemeChanged)
        onThemeChanged();

    if (auto& themeChanged = Theme::getInstance().onChange)
        themeChanged();
}

// Callers follow this with applyChanges where the rest of the editor must see the new values, as
// Init, Delete and Load do.
void ThemeEditorComponent::refreshFromTheme()
{
    const auto& theme = Theme::getInstance();

    for (size_t i = 0; i < colourRows.size(); ++i)
    {
        colourRows[i]->setColour (theme.*(colourFields()[i].field));
        colourRows[i]->updateSwatch();
    }

    disabledAlphaRow->setValue (theme.disabledOverlayAlpha);
    graphGridAlphaRow->setValue (theme.graphGridAlpha);
    ditherToggle.setToggleState (theme.disabledOverlayDither, juce::dontSendNotification);
    outlineToggle.setToggleState (theme.visualizerOutline, juce::dontSendNotification);
}

void ThemeEditorComponent::randomiseMarkedRows()
{
    recolourRows (true, [] (juce::Colour) { return randomOpaqueColour(); });
}

void ThemeEditorComponent::invertAllRows()
{
    recolourRows (false, [] (juce::Colour c) { return invertedColour (c); });
}

// The old colour comes from the row, and the result goes to both the row and the Theme. Through
// the rows' callbacks, inverting would apply the theme 24 times instead of once. With markedOnly
// and no marked row nothing is recoloured, but the theme is still applied.
void ThemeEditorComponent::recolourRows (bool markedOnly, const std::function<juce::Colour (juce::Colour)>& recolour)
{
    // Rows and theme fields change together, without the rows' own callbacks; one apply at the end.
    auto& theme = Theme::getInstance();

    for (size_t i = 0; i < colourRows.size(); ++i)
    {
        auto& row = *colourRows[i];

        if (markedOnly && ! row.isMarked())
            continue;

        const auto c = recolour (row.getColour());
        row.setColour (c);
        row.updateSwatch();
        theme.*(colourFields()[i].field) = c;
    }

    applyChanges();
}

void ThemeEditorComponent::confirmDeleteTheme()
{
    if (! askDeleteQuestion)
        return;

    // The answer may arrive after the editor window has closed; the weak reference is then null
    // and the answer is dropped.
    askDeleteQuestion ([safe = juce::WeakReference<ThemeEditorComponent> (this)] (int result)
    {
        if (auto* editor = safe.get())
            editor->deleteThemeAnswered (result);
    });
}

void ThemeEditorComponent::deleteThemeAnswered (int result)
{
    if (result != 1)
        return;

    const auto file = Theme::getDefaultFile();

    if (file.existsAsFile())
        file.deleteFile();

    // Runs whether or not a file was there, so the running editor shows the defaults at once and
    // not only after the next load.
    Theme::getInstance().resetToDefaults();
    refreshFromTheme();
    applyChanges();
}

//==================================================================================================
juce::File ThemeEditorComponent::getChooserStartFolder()
{
    return existingFolderFor (SettingsManager::getInstance().getLastThemeDirectory(),
                              juce::File::getSpecialLocation (juce::File::userDesktopDirectory));
}

void ThemeEditorComponent::launchChooser (const juce::String& title, const juce::File& start, int chooserFlags,
                                          std::function<void (const juce::File&)> handler)
{
    // A new chooser replaces (and so cancels) one still open.
    chooser = std::make_unique<juce::FileChooser> (title, start, "*.thm", true);
    // The handlers passed in hold a plain this pointer, so the weak reference has to be checked
    // before one is called.
    chooser->launchAsync (chooserFlags, [safe = juce::WeakReference<ThemeEditorComponent> (this), handler] (const juce::FileChooser& fc)
    {
        if (safe.get() != nullptr)
            handler (fc.getResult());
    });
}

void ThemeEditorComponent::saveThemeAs()
{
    launchChooser ("Save Theme As...", proposedSaveFile (getChooserStartFolder(), "theme.thm"),
                   juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                   [this] (const juce::File& f) { saveThemeTo (f); });
}

void ThemeEditorComponent::loadTheme()
{
    launchChooser ("Load Theme...", getChooserStartFolder(), juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                   [this] (const juce::File& f) { loadThemeFrom (f); });
}

void ThemeEditorComponent::rememberFolderOf (const juce::File& chosen)
{
    const auto folder = chosen.getParentDirectory().getFullPathName();
    auto& settings = SettingsManager::getInstance();

    // Writes the settings file only when the folder differs from the stored one. The callback
    // below still reports each choice, even a repeated folder.
    if (folder != settings.getLastThemeDirectory())
    {
        settings.setLastThemeDirectory (folder);
        settings.save();
    }

    if (onThemeDirectoryChosen)
        onThemeDirectoryChosen (folder);
}

void ThemeEditorComponent::saveThemeTo (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    rememberFolderOf (chosen);
    // withFileExtension replaces an existing extension: "night" and "night.txt" both become
    // "night.thm".
    const auto target = chosen.hasFileExtension (".thm") ? chosen : chosen.withFileExtension (".thm");
    Theme::getInstance().saveToFile (target);
}

void ThemeEditorComponent::loadThemeFrom (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    rememberFolderOf (chosen);

    // When the file cannot be read, the controls are not refreshed and nothing is applied, but its
    // folder has already been remembered.
    if (Theme::getInstance().loadFromFile (chosen))
    {
        refreshFromTheme();
        applyChanges();
    }
}

void ThemeEditorComponent::revealThemeFolder()
{
    const auto folder = Theme::getDefaultFile().getParentDirectory();

    // The folder may not exist before a theme has been stored, and the file browser needs one to
    // open.
    if (! folder.isDirectory())
        folder.createDirectory();

    if (showFolder)
        showFolder (folder);
}

//==================================================================================================
void ThemeEditorComponent::paint (juce::Graphics& g)
{
    // Both colours are read from the look and feel on each paint, so the repaint in applyChanges
    // is enough to show a new theme here.
    g.fillAll (lookAndFeel.backgroundColour);
    g.setColour (lookAndFeel.outlineColour);
    g.drawRect (getLocalBounds(), 1);
}

void ThemeEditorComponent::resized()
{
    auto area = getLocalBounds().reduced (10);
    auto strip = area.removeFromBottom (30);
    // 28 is the seven 4 px gaps between eight buttons. At a window width of 450 the area is 430
    // wide, so each button gets 402 / 8 = 50 px and Folder takes the remaining 52.
    const int buttonWidth = (area.getWidth() - 28) / 8;

    for (auto* b : { &storeButton, &initButton, &randomButton, &invertButton, &deleteButton, &saveAsButton, &loadButton })
    {
        b->setBounds (strip.removeFromLeft (buttonWidth));
        strip.removeFromLeft (4);
    }

    folderButton.setBounds (strip);
    area.removeFromBottom (5);
    viewport.setBounds (area);

    // The 20 px taken off the width leave room for the vertical scroll bar.
    const int width = area.getWidth() - 20;
    content.setSize (width, contentHeight);

    // Content rows top to bottom: colour rows with the two slider rows and the outline toggle
    // between them, at the places the table of rows gives them.
    const auto rowBounds = [width] (int index) { return juce::Rectangle<int> (0, firstRowY + rowPitch * index, width, rowHeight); };
    // Counts the places already used, while i counts colour rows; they drift apart by one at each
    // extra row. Rows 0 to 15 sit at their own index. At i = 16 the disabled alpha row takes place
    // 16 (y = 5 + 28 * 16 = 453) and the colour row place 17. The grid alpha row takes place 21,
    // the outline toggle 25 and the last colour row 26.
    int index = 0;

    for (size_t i = 0; i < colourRows.size(); ++i)
    {
        if (i == 16)
        {
            auto alphaRow = rowBounds (index++);
            // The dither toggle shares this row: it takes 40 px from the right, and the slider row
            // gets what is left.
            ditherToggle.setBounds (alphaRow.removeFromRight (40));
            disabledAlphaRow->setBounds (alphaRow);
        }
        else if (i == 20)
        {
            graphGridAlphaRow->setBounds (rowBounds (index++));
        }
        else if (i == 23)
        {
            outlineToggle.setBounds (rowBounds (index++));
        }

        colourRows[i]->setBounds (rowBounds (index++));
    }
}

} // namespace bo::gui
