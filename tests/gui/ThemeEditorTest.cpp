/*
 * Tests the theme editor by driving its controls and checking that the shared theme record, the
 * controls and the look and feel agree afterwards. The first fixture builds the editor without a
 * window, counts the change callbacks of editor and theme, and collects the folders the editor
 * reports; the counters tell an applied edit from an action that merely reads or writes files.
 * Theme and settings are singletons, so the fixture resets the settings around the editor's
 * lifetime. The last test puts the editor in a desktop window and runs the message loop, because
 * message box and selector box appear asynchronously.
 */
#include "GuiTestFixture.h"

#include "core/SettingsManager.h"
#include "gui/art/ThemeEditorComponent.h"

#include <vector>

using bo::gui::ThemeEditorComponent;

namespace
{

/** Every colour row's label and the theme field it must edit, in the editor's order. */
struct RowField
{
    const char* label;
    // A pointer to member, so one table entry can read the same field from the live theme with
    // `theme().*field` while a loop walks the rows.
    juce::Colour bo::Theme::* field;
};

// The position in this table is the index passed to getColourRow(), and tests use it as a bare
// number: 1 is the fill, 2 the slider track, 14 the meter background. The two alpha rows and the
// two toggles have no entry. A new colour row needs its entry at the same position, since the
// layout test indexes this table up to numColourRows.
const std::vector<RowField> rowFields {
    { "Background", &bo::Theme::backgroundColour },       { "Fill (Accent)", &bo::Theme::fillColour },
    { "Slider Track", &bo::Theme::sliderTrackColour },    { "Button Track", &bo::Theme::buttonTrackColour },
    { "Randomizable", &bo::Theme::randomizableColour },   { "Text", &bo::Theme::textColour },
    { "Outline", &bo::Theme::outlineColour },             { "Group Title Bar", &bo::Theme::groupTitleBarColour },
    { "Group Title Text", &bo::Theme::groupTitleBarTextColour }, { "Group Background", &bo::Theme::groupBkgColour },
    { "Button Text", &bo::Theme::buttonTextColour },      { "Low Fill", &bo::Theme::lowFillColour },
    { "High Fill", &bo::Theme::highFillColour },          { "Modulation", &bo::Theme::modulationColour },
    { "Meter Bkg", &bo::Theme::meterBkgColour },          { "Disabled Overlay", &bo::Theme::disabledOverlayColour },
    { "Parameter Art", &bo::Theme::parameterArtColour },  { "Graph Background", &bo::Theme::graphBackgroundColour },
    { "Graph Line", &bo::Theme::graphLineColour },        { "Graph Grid", &bo::Theme::graphGridColour },
    { "Visualizer Left", &bo::Theme::visualizerLeftColour }, { "Visualizer Right", &bo::Theme::visualizerRightColour },
    { "Visualizer Bkg", &bo::Theme::visualizerBackgroundColour }, { "Tab Background", &bo::Theme::tabBackgroundColour },
};

class ThemeEditor : public testutil::GuiTest
{
protected:
    ThemeEditor()
    {
        // Runs before the editor is built, so a theme folder remembered by an earlier test cannot
        // leak into this one.
        bo::SettingsManager::getInstance().resetForTesting();
        editor = std::make_unique<ThemeEditorComponent> (*lnf);
        editor->setSize (450, 810);
        editor->onThemeChanged = [this] { ++editorCallbacks; };
        editor->onThemeDirectoryChosen = [this] (const juce::String& folder) { chosenFolders.add (folder); };
        // The editor's own callback and the theme's are counted apart, so a test can show that one
        // edit fires both exactly once.
        theme().onChange = [this] { ++themeCallbacks; };
    }

    ~ThemeEditor() override
    {
        // Destroyed by hand so that the editor is gone before the settings are reset; left to the
        // member's own destructor, it would go after the reset.
        editor.reset();
        bo::SettingsManager::getInstance().resetForTesting();
    }

    static bo::Theme& theme() { return bo::Theme::getInstance(); }

    // Calls mouseDown() directly, so neither a window nor a message loop is needed. Colour rows
    // start out marked for "Rnd", and one right press on a row takes its mark off.
    void rightPress (juce::Component& c)
    {
        c.mouseDown (testutil::mouseEvent (c, { 2.0f, 2.0f }, juce::ModifierKeys::rightButtonModifier));
    }

    // Creates the folder below the fixture's home folder and returns it, so callers can write
    // files into it straight away.
    juce::File folder (const juce::String& name)
    {
        auto f = home.getFolder().getChildFile (name);
        f.createDirectory();
        return f;
    }

    std::unique_ptr<ThemeEditorComponent> editor;
    int editorCallbacks = 0, themeCallbacks = 0;
    juce::StringArray chosenFolders;
};

} // namespace

TEST_F (ThemeEditor, LayoutAtTheWindowSize)
{
    const char* names[] { "Store", "Init", "Rnd", "Inv", "Del", "Save As", "Load", "Folder" };

    for (int i = 0; i < 8; ++i)
    {
        // The buttons repeat every 54 px: 50 px wide with a 4 px gap. The eighth starts at 10 + 54
        // * 7 = 388 and is 52 px wide, so it ends at 440, level with the viewport's right edge.
        const auto b = editor->getButton (names[i]).getBounds();
        EXPECT_EQ (b, juce::Rectangle<int> (10 + 54 * i, 770, i < 7 ? 50 : 52, 30)) << names[i];
    }

    EXPECT_EQ (editor->getViewport().getBounds(), juce::Rectangle<int> (10, 10, 430, 755));
    // The content is 766 px high and the viewport shows 755, which leaves the 11 px of scrolling.
    EXPECT_EQ (editor->getContent().getBounds(), juce::Rectangle<int> (0, 0, 410, 766)) << "scrolls by 11 px";

    EXPECT_EQ (editor->getColourRow (0).getBounds(), juce::Rectangle<int> (0, 5, 410, 26));
    EXPECT_EQ (editor->getColourRow (15).getY(), 5 + 28 * 15);
    // Rows sit in 28 px slots starting at y = 5. The alpha row takes slot 16 and shares its width
    // with the dither toggle, 370 + 40 = 410, so from here on a colour row's slot is ahead of its
    // index.
    EXPECT_EQ (editor->getDisabledAlphaRow().getBounds(), juce::Rectangle<int> (0, 5 + 28 * 16, 370, 26));
    EXPECT_EQ (editor->getDitherToggle().getBounds(), juce::Rectangle<int> (370, 5 + 28 * 16, 40, 26));
    EXPECT_EQ (editor->getColourRow (16).getY(), 5 + 28 * 17) << "Parameter Art follows the alpha row";
    EXPECT_EQ (editor->getGraphGridAlphaRow().getY(), 5 + 28 * 21);
    EXPECT_EQ (editor->getColourRow (20).getY(), 5 + 28 * 22);
    EXPECT_EQ (editor->getVisualizerOutlineToggle().getY(), 5 + 28 * 25);
    // Slots 16, 21 and 25 hold no colour row, so row 23 lands in slot 26: 5 + 28 * 26 = 733.
    EXPECT_EQ (editor->getColourRow (23).getY(), 733);

    for (int i = 0; i < ThemeEditorComponent::numColourRows; ++i)
        EXPECT_EQ (editor->getColourRow (i).getRowName(), juce::String (rowFields[(size_t) i].label));

    testutil::snapshot (*editor, "theme-editor");
}

TEST_F (ThemeEditor, EveryColourRowEditsItsFieldAndAppliesAtOnce)
{
    for (size_t i = 0; i < rowFields.size(); ++i)
    {
        auto& row = editor->getColourRow ((int) i);
        const int before = editorCallbacks;
        // Gives each row its own opaque colour: row 0 expects 0xff010203 and row 23 expects
        // 0xff183048. The largest channel is 3 * 24 = 72, so no channel carries into the next, and
        // a row wired to the wrong field shows up as a mismatch.
        const auto expected = juce::Colour (0xff000000u | (juce::uint32) (0x10203 * (i + 1)));

        // The row's "inv" of the inverse lands on the wanted colour.
        row.setColour (juce::Colour ((juce::uint8) (255 - expected.getRed()), (juce::uint8) (255 - expected.getGreen()),
                                     (juce::uint8) (255 - expected.getBlue())));
        row.getButton ("inv").onClick();

        EXPECT_EQ (theme().*(rowFields[i].field), expected) << rowFields[i].label;
        // `before` was taken ahead of setColour(), so setting the row and clicking "inv" together
        // must apply the theme once, not twice.
        EXPECT_EQ (editorCallbacks, before + 1) << rowFields[i].label;
        EXPECT_EQ (themeCallbacks, editorCallbacks);
    }

    // The look and feel followed: its palette and the labels take the new colours.
    EXPECT_EQ (lnf->backgroundColour, theme().backgroundColour);
    EXPECT_EQ (lnf->textColour, theme().textColour);
    EXPECT_EQ (editor->getColourRow (3).getLabel().findColour (juce::Label::textColourId), theme().textColour);
    EXPECT_EQ (editor->getDisabledAlphaRow().getLabel().findColour (juce::Label::textColourId), theme().textColour);
}

TEST_F (ThemeEditor, AlphaSlidersAndFlagsEditTheTheme)
{
    // Synchronous notification makes the callbacks run before setValue() returns, so the theme can
    // be checked on the next line without a message loop.
    editor->getDisabledAlphaRow().getSlider().setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (theme().disabledOverlayAlpha, 0.0f) << "moved to 0 gives exactly 0";
    EXPECT_FLOAT_EQ (lnf->disabledOverlayAlpha, 0.0f);

    editor->getGraphGridAlphaRow().getSlider().setValue (0.374, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (theme().graphGridAlpha, 0.37f) << "sliders step by 0.01";

    editor->getDitherToggle().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (theme().disabledOverlayDither);
    EXPECT_TRUE (lnf->disabledOverlayDither);

    editor->getVisualizerOutlineToggle().setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (theme().visualizerOutline);

    // One callback for each of the four controls. Each is moved away from its starting value,
    // because JUCE sends no notification when a slider or toggle is set to the value it already
    // has.
    EXPECT_EQ (editorCallbacks, 4);
    EXPECT_EQ (themeCallbacks, 4);
}

TEST_F (ThemeEditor, RandomiseChangesOnlyMarkedRowsToOpaqueColours)
{
    // Unmark the first five rows and make one marked colour translucent.
    for (int i = 0; i < 5; ++i)
        rightPress (editor->getColourRow (i));

    // Row 14 is still marked, so its alpha of 0x80 has to become 255 below. Writing to the record
    // does not move the controls, hence the refresh.
    theme().meterBkgColour = juce::Colour (0x80123456);
    editor->refreshFromTheme();

    std::vector<juce::Colour> before;
    for (const auto& f : rowFields)
        before.push_back (theme().*(f.field));

    editor->getButton ("Rnd").onClick();
    EXPECT_EQ (editorCallbacks, 1) << "applied once after all rows";

    int changed = 0;

    for (size_t i = 0; i < rowFields.size(); ++i)
    {
        const auto now = theme().*(rowFields[i].field);
        EXPECT_EQ (editor->getColourRow ((int) i).getColour(), now);

        if (i < 5)
        {
            EXPECT_EQ (now, before[i]) << "an unmarked row changed: " << rowFields[i].label;
        }
        else
        {
            EXPECT_EQ (now.getAlpha(), 255) << rowFields[i].label;
        }

        changed += now != before[i] ? 1 : 0;
    }

    // 19 of the 24 rows are marked. Asking for at least 16 changes leaves room for a random colour
    // that happens to equal the old one.
    EXPECT_GT (changed, 15);

    // With no row marked nothing changes, but the change is still applied.
    for (int i = 5; i < ThemeEditorComponent::numColourRows; ++i)
        rightPress (editor->getColourRow (i));

    const auto fill = theme().fillColour, text = theme().textColour;
    editor->getButton ("Rnd").onClick();
    EXPECT_EQ (theme().fillColour, fill);
    EXPECT_EQ (theme().textColour, text);
    // The second click still counts, while the right presses and the earlier refresh added nothing
    // to the counter.
    EXPECT_EQ (editorCallbacks, 2);
    EXPECT_EQ (themeCallbacks, 2);
}

TEST_F (ThemeEditor, InvertKeepsAlphaAndTwiceRestores)
{
    theme().meterBkgColour = juce::Colour (0x80123456);
    theme().fillColour = juce::Colour (0xff000000);
    editor->refreshFromTheme();
    rightPress (editor->getColourRow (2)); // unmarked rows are inverted too

    std::vector<juce::Colour> start;
    for (const auto& f : rowFields)
        start.push_back (theme().*(f.field));

    editor->getButton ("Inv").onClick();
    // Each colour channel becomes 255 minus itself and alpha stays: 0x12, 0x34, 0x56 turn into
    // 0xed, 0xcb, 0xa9 behind the same 0x80.
    EXPECT_EQ (theme().meterBkgColour, juce::Colour (0x80edcba9));
    EXPECT_EQ (theme().fillColour, juce::Colour (0xffffffff));
    // This is row 2, the one unmarked above: its default 0x42 becomes 0xbd, so the mark has no say
    // in inverting.
    EXPECT_EQ (theme().sliderTrackColour, juce::Colour (0xffbdbdbd));
    EXPECT_EQ (editor->getColourRow (1).getColour(), juce::Colour (0xffffffff));
    EXPECT_EQ (editorCallbacks, 1);

    editor->getButton ("Inv").onClick();

    for (size_t i = 0; i < rowFields.size(); ++i)
        EXPECT_EQ (theme().*(rowFields[i].field), start[i]) << rowFields[i].label;
}

TEST_F (ThemeEditor, InitStoreAndDelete)
{
    const auto defaultFile = bo::Theme::getDefaultFile();
    // A separate record holding the built-in values, untouched by edits to the shared theme.
    const bo::Theme defaults;

    // Init: back to the built-in colours, controls included, without touching a file.
    theme().fillColour = juce::Colour (0xff112233);
    theme().disabledOverlayAlpha = 0.9f;
    editor->refreshFromTheme();
    editor->getButton ("Init").onClick();
    // Comparing the JSON text covers every saved field at once, so a single field left behind by
    // the reset fails the test.
    EXPECT_EQ (theme().toJsonText(), defaults.toJsonText());
    EXPECT_EQ (editor->getColourRow (1).getColour(), defaults.fillColour);
    EXPECT_FLOAT_EQ (editor->getDisabledAlphaRow().getValue(), 0.5f);
    EXPECT_FALSE (defaultFile.exists());
    EXPECT_EQ (editorCallbacks, 1);

    // Store: the theme becomes the default theme file.
    theme().fillColour = juce::Colour (0xff445566);
    editor->getButton ("Store").onClick();
    ASSERT_TRUE (defaultFile.existsAsFile());
    EXPECT_EQ (defaultFile.loadFileAsString(), theme().toJsonText());
    EXPECT_EQ (editorCallbacks, 1) << "Store applies nothing";

    // Del asks first: "Cancel" does nothing.
    std::function<void (int)> answer;
    // Replaces the message box and keeps the editor's reply function, so the test decides when and
    // how the question is answered: 0 is "Cancel", 1 is "Delete". Each click on "Del" stores a
    // fresh reply.
    editor->askDeleteQuestion = [&answer] (std::function<void (int)> a) { answer = std::move (a); };
    editor->getButton ("Del").onClick();
    ASSERT_TRUE (answer != nullptr);
    answer (0);
    EXPECT_TRUE (defaultFile.existsAsFile());
    EXPECT_EQ (theme().fillColour, juce::Colour (0xff445566));

    // "Delete" removes the file and resets the theme and the controls.
    editor->getButton ("Del").onClick();
    answer (1);
    EXPECT_FALSE (defaultFile.exists());
    EXPECT_EQ (theme().toJsonText(), defaults.toJsonText());
    EXPECT_EQ (editor->getColourRow (1).getColour(), defaults.fillColour);
    EXPECT_EQ (editorCallbacks, 2);

    // Without a file, "Delete" only resets.
    theme().fillColour = juce::Colour (0xff778899);
    editor->getButton ("Del").onClick();
    answer (1);
    EXPECT_EQ (theme().fillColour, defaults.fillColour);

    // An answer that arrives after the editor has gone does nothing.
    theme().fillColour = juce::Colour (0xff778899);
    theme().saveToDefaultFile();
    editor->getButton ("Del").onClick();
    // The reply held in `answer` outlives the editor here, so it must notice that its target is
    // gone instead of using it. File and colour staying as they were show that it did nothing.
    editor.reset();
    answer (1);
    EXPECT_TRUE (defaultFile.existsAsFile());
    EXPECT_EQ (theme().fillColour, juce::Colour (0xff778899));
}

TEST_F (ThemeEditor, SaveAsGivesTheFileItsExtensionAndRemembersTheFolder)
{
    const auto themes = folder ("themes");
    theme().fillColour = juce::Colour (0xff0a0b0c);

    struct Case { const char* chosen; const char* written; };
    // Just the last extension is replaced, so "dotted.name.json" keeps "dotted.name". An extension
    // that already matches without regard to case is left as typed, as with "Upper.THM".
    const Case cases[] { { "plain", "plain.thm" }, { "other.txt", "other.thm" }, { "Upper.THM", "Upper.THM" },
                         { "dotted.name.json", "dotted.name.thm" }, { "kept.thm", "kept.thm" } };

    for (const auto& c : cases)
    {
        editor->saveThemeTo (themes.getChildFile (c.chosen));
        const auto written = themes.getChildFile (c.written);
        ASSERT_TRUE (written.existsAsFile()) << c.chosen;
        EXPECT_EQ (written.loadFileAsString(), theme().toJsonText());
        // Where the name was changed, nothing may be left under the chosen name. The second
        // condition exempts the two cases that keep their name.
        EXPECT_FALSE (themes.getChildFile (c.chosen).existsAsFile() && juce::String (c.chosen) != c.written) << c.chosen;
    }

    EXPECT_EQ (bo::SettingsManager::getInstance().getLastThemeDirectory(), themes.getFullPathName());
    EXPECT_EQ (chosenFolders.size(), 5);
    EXPECT_EQ (chosenFolders[0], themes.getFullPathName());
    EXPECT_EQ (editorCallbacks, 0) << "saving applies nothing";

    // The folder went into the settings file, so the next run starts there.
    bo::SettingsManager::getInstance().resetForTesting();
    EXPECT_EQ (bo::SettingsManager::getInstance().getLastThemeDirectory(), themes.getFullPathName());
    EXPECT_EQ (ThemeEditorComponent::getChooserStartFolder(), themes);

    // A cancelled dialog changes nothing.
    editor->saveThemeTo ({});
    // Still the five saves from the loop: an empty file, which is what a cancelled chooser yields,
    // reports no folder.
    EXPECT_EQ (chosenFolders.size(), 5);

    // A write that cannot happen is silent: a folder path that runs through a file.
    const auto blocker = themes.getChildFile ("blocker");
    // Once "blocker" is an ordinary file, no folder of that name can be created, so the save below
    // is bound to fail.
    blocker.replaceWithText ("x");
    editor->saveThemeTo (blocker.getChildFile ("inside.thm"));
    EXPECT_FALSE (blocker.getChildFile ("inside.thm").exists());

    // A remembered folder that has gone makes the choosers start on the desktop, or in the home
    // folder when there is no desktop folder (a missing folder would become the file name).
    themes.deleteRecursively();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    // Has to hold before the fallback is checked: with a desktop folder present, the home folder
    // would not be the expected answer.
    ASSERT_FALSE (desktop.exists());
    EXPECT_EQ (ThemeEditorComponent::getChooserStartFolder(), home);
    ASSERT_TRUE (desktop.createDirectory());
    EXPECT_EQ (ThemeEditorComponent::getChooserStartFolder(), desktop);
}

TEST_F (ThemeEditor, LoadReadsWhatTheFileHasAndRefreshesTheControls)
{
    const auto themes = folder ("loaded");
    const auto partial = themes.getChildFile ("partial.thm");
    // Holds one colour, one alpha and one flag, so each kind of control has to follow the load.
    partial.replaceWithText (R"({"fillColour": "FF102030", "graphGridAlpha": 0.8, "visualizerOutline": false})");
    const auto before = theme().toJsonText();
    const auto background = theme().backgroundColour;

    editor->loadThemeFrom (partial);
    EXPECT_EQ (theme().fillColour, juce::Colour (0xff102030));
    EXPECT_EQ (theme().backgroundColour, background) << "absent keys keep their values";
    EXPECT_EQ (editor->getColourRow (1).getColour(), juce::Colour (0xff102030));
    EXPECT_FLOAT_EQ (editor->getGraphGridAlphaRow().getValue(), 0.8f);
    EXPECT_FALSE (editor->getVisualizerOutlineToggle().getToggleState());
    EXPECT_EQ (lnf->fillColour, juce::Colour (0xff102030)) << "the load is applied";
    EXPECT_EQ (editorCallbacks, 1);
    EXPECT_EQ (chosenFolders[0], themes.getFullPathName());

    // Files that are not themes leave everything as it was; their folder is still remembered.
    const auto broken = folder ("broken");
    broken.getChildFile ("array.thm").replaceWithText ("[1, 2]");
    broken.getChildFile ("text.thm").replaceWithText ("not json");
    const auto now = theme().toJsonText();
    // Shows that the first load really changed the theme. Otherwise "unchanged" in the loop below
    // could also mean "reset to the start".
    ASSERT_NE (now, before);

    for (const auto& f : { broken.getChildFile ("array.thm"), broken.getChildFile ("text.thm"), broken.getChildFile ("missing.thm") })
    {
        editor->loadThemeFrom (f);
        EXPECT_EQ (theme().toJsonText(), now) << f.getFileName();
    }

    // Still the one successful load; the three failed ones applied nothing.
    EXPECT_EQ (editorCallbacks, 1);
    EXPECT_EQ (bo::SettingsManager::getInstance().getLastThemeDirectory(), broken.getFullPathName());

    // "i" gives back the colour the row had when the editor opened, not the loaded one.
    editor->getColourRow (1).getButton ("i").onClick();
    // The fixture built the editor before the load, while the fill still had its built-in colour,
    // so that is the colour "i" restores.
    EXPECT_EQ (theme().fillColour, bo::Theme().fillColour);
}

TEST_F (ThemeEditor, FolderCreatesAndShowsTheThemeFolder)
{
    juce::File shown;
    // Stands in for opening the system's file browser and records which folder would have been
    // shown.
    editor->showFolder = [&shown] (const juce::File& f) { shown = f; };
    const auto expected = bo::Theme::getDefaultFile().getParentDirectory();
    ASSERT_FALSE (expected.exists());

    editor->getButton ("Folder").onClick();
    EXPECT_EQ (shown, expected);
    EXPECT_TRUE (expected.isDirectory());
}

TEST_F (ThemeEditor, DarkThemeSnapshot)
{
    // The editor after "Inv", as a user might run it on a dark theme, scrolled to the bottom.
    editor->getButton ("Inv").onClick();
    // 11 px is the whole scroll range, 766 - 755, so this is the lowest position.
    editor->getViewport().setViewPosition (0, 11);
    const auto image = testutil::snapshot (*editor, "theme-editor-inverted");
    // x = 5 lies in the 10 px margin left of the viewport, so the pixel shows the editor's own
    // background. After "Inv" that is 0xff212121, from the default 0xffdedede.
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (5, 400), theme().backgroundColour, 0));
}

namespace
{
class ThemeEditorDesktop : public testutil::DesktopTest {};
}

TEST_F (ThemeEditorDesktop, DeleteQuestionAndSelectorBoxInAWindow)
{
    bo::SettingsManager::getInstance().resetForTesting();
    auto editor = std::make_unique<ThemeEditorComponent> (*lnf);
    editor->setSize (450, 810);

    auto window = std::make_unique<juce::DocumentWindow> ("Theme Editor", lnf->backgroundColour, juce::DocumentWindow::closeButton);
    window->setUsingNativeTitleBar (true);
    // The window only borrows the editor, which stays with the unique_ptr, and `true` makes the
    // window fit the editor's size.
    window->setContentNonOwned (editor.get(), true);
    window->addToDesktop();
    window->setVisible (true);

    // "Del" asks with the framework's message box; its "Delete" deletes the default theme file.
    auto& theme = bo::Theme::getInstance();
    theme.fillColour = juce::Colour (0xff010203);
    theme.saveToDefaultFile();
    editor->getButton ("Del").onClick();

    juce::AlertWindow* alert = nullptr;
    // The box opens through the message loop, so the test polls for the topmost modal component.
    // The cast gives null for anything but an alert window, and the assertion stops the test
    // before a null pointer is used.
    ASSERT_TRUE (testutil::runMessageLoopUntil ([&]
    {
        alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        return alert != nullptr;
    }));
    EXPECT_EQ (alert->getName(), "Delete Theme");
    EXPECT_EQ (alert->getNumButtons(), 2);
    // The click is posted, not run on the spot, so the deletion is waited for below.
    alert->triggerButtonClick ("Delete");

    EXPECT_TRUE (testutil::runMessageLoopUntil ([&] { return ! bo::Theme::getDefaultFile().exists(); }));
    EXPECT_EQ (theme.fillColour, bo::Theme().fillColour);
    EXPECT_EQ (editor->getColourRow (1).getColour(), bo::Theme().fillColour);

    // A click on a swatch opens the selector in the window, pointing at the swatch.
    auto& row = editor->getColourRow (5);
    row.getSwatch().triggerClick();
    ASSERT_TRUE (testutil::runMessageLoopUntil ([&] { return row.getOpenSelectorBox() != nullptr; }));
    // A safe pointer turns null when the box is deleted. A plain pointer could not be tested after
    // the editor and window are gone.
    juce::Component::SafePointer<juce::CallOutBox> box (row.getOpenSelectorBox());
    EXPECT_EQ (box->getParentComponent(), row.getTopLevelComponent());
    // Gives the open selector time to send a change of its own, so that an unwanted edit of the
    // text colour would be caught.
    testutil::runMessageLoopFor (100);
    EXPECT_EQ (theme.textColour, bo::Theme().textColour) << "an opaque colour opens unchanged";

    // Closing the window with the box still open takes the box with it.
    editor.reset();
    window.reset();
    EXPECT_TRUE (testutil::runMessageLoopUntil ([&] { return box.getComponent() == nullptr; }));
}
