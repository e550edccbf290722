/*
 * Drives the settings panel from both ends. The first two tests build a Panel by itself and check
 * its bounds and its scale box; the other two open an editor, show the panel through its header
 * and operate the controls. There the controls are set with sendNotificationSync, so their
 * handlers have run before the next line looks at the editor, the processor or the shared
 * settings.
 */
#include "EditorTestHelpers.h"

#include "blocks/ParameterIds.h"

// The header's settings panel: layout, the UI-scale box's mapping both ways, and every change
// reaching the processor (and, for the looper mode, the bottom section) through the editor.

namespace
{
using Settings = testutil::EditorTest;
using Panel = boHeader::SettingsPanel;
} // namespace

TEST_F (Settings, LayoutTableAtScalesOneAndThreeQuarters)
{
    struct Case
    {
        float scale;
        juce::Rectangle<int> title, art, largeIcons, levels, modeLabel, modeBox, adaa, osLabel, osBox, scaleLabel, scaleBox;
    };

    // Margins, row heights and gaps are scaled and truncated one by one, so the losses add up: at
    // 0.75 the third row starts at 7 + 22 + 7 + 18 + 3 = 57, not at 80 * 0.75 = 60. A box takes
    // what its label leaves, 211 - 75 = 136.
    const Case cases[] = {
        { 1.0f, { 10, 10, 280, 30 }, { 10, 50, 280, 25 }, { 10, 80, 280, 25 }, { 10, 110, 280, 25 }, { 10, 145, 100, 25 },
          { 110, 145, 180, 25 }, { 10, 180, 280, 25 }, { 10, 215, 100, 25 }, { 110, 215, 180, 25 }, { 10, 250, 100, 25 },
          { 110, 250, 180, 25 } },
        // s = 0.75 on 225 x 277: area (7, 7, 211, 263); 22, 7, 18, 3, 18, 3, 18, 7, 18, 7, 18, 7, 18, 7, 18.
        { 0.75f, { 7, 7, 211, 22 }, { 7, 36, 211, 18 }, { 7, 57, 211, 18 }, { 7, 78, 211, 18 }, { 7, 103, 75, 18 },
          { 82, 103, 136, 18 }, { 7, 128, 211, 18 }, { 7, 153, 75, 18 }, { 82, 153, 136, 18 }, { 7, 178, 75, 18 },
          { 82, 178, 136, 18 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("scale " + juce::String (c.scale));
        // The scale must be in place before setSize, which runs the layout at once.
        lnf->uiScale = c.scale;
        Panel panel (lnf.get());
        panel.setLookAndFeel (lnf.get());
        panel.setSize ((int) (300.0f * c.scale), (int) (370.0f * c.scale));

        EXPECT_EQ (panel.titleLabel.getBounds(), c.title);
        EXPECT_EQ (panel.parameterArtToggle.getBounds(), c.art);
        EXPECT_EQ (panel.looperLargeIconsToggle.getBounds(), c.largeIcons);
        EXPECT_EQ (panel.displaySignalLevelsToggle.getBounds(), c.levels);
        EXPECT_EQ (panel.looperModeLabel.getBounds(), c.modeLabel);
        EXPECT_EQ (panel.looperModeBox.getBounds(), c.modeBox);
        EXPECT_EQ (panel.adaaToggle.getBounds(), c.adaa);
        EXPECT_EQ (panel.oversamplingLabel.getBounds(), c.osLabel);
        EXPECT_EQ (panel.oversamplingBox.getBounds(), c.osBox);
        EXPECT_EQ (panel.uiScaleLabel.getBounds(), c.scaleLabel);
        EXPECT_EQ (panel.uiScaleBox.getBounds(), c.scaleBox);

        panel.parameterArtToggle.setToggleState (true, juce::dontSendNotification);
        panel.looperModeBox.setSelectedId (2, juce::dontSendNotification);
        panel.oversamplingBox.setSelectedId (3, juce::dontSendNotification);
        panel.showUIScale (c.scale);
        testutil::snapshot (panel, "settings-panel-scale-" + juce::String (c.scale));
        panel.setLookAndFeel (nullptr);
    }
}

TEST_F (Settings, TheUIScaleBoxShowsItsItemWithinOnePercentElseThePercentage)
{
    struct Case { float scale; int item; const char* text; };
    // Ids 1 to 6 stand for 50, 75, 100, 125, 150 and 200 percent, and 0 is a combo box's value for
    // no selection. 0.51 is within 0.01 of 0.5 and selects item 1; 0.52 is not and appears as text
    // only. 0.7494 selects item 2 and so shows 75%.
    const Case cases[] = { { 0.5f, 1, "50%" }, { 0.49f, 1, "50%" }, { 0.51f, 1, "50%" }, { 0.52f, 0, "52%" }, { 0.75f, 2, "75%" },
                           { 1.0f, 3, "100%" }, { 1.1f, 0, "110%" }, { 1.25f, 4, "125%" }, { 1.5f, 5, "150%" }, { 2.0f, 6, "200%" },
                           { 0.7494f, 2, "75%" } };

    // One panel serves all cases, so a case without an item also has to replace the selection left
    // by the one before, as 0.52 does after 0.51.
    Panel panel (lnf.get());

    for (const auto& c : cases)
    {
        EXPECT_EQ (Panel::uiScaleItemFor (c.scale), c.item) << c.scale;
        panel.showUIScale (c.scale);
        EXPECT_EQ (panel.uiScaleBox.getSelectedId(), c.item) << c.scale;
        EXPECT_EQ (panel.uiScaleBox.getText(), c.text) << c.scale;
    }

    // The two mappings must be inverse for every id, or choosing an item could show another one.
    for (int id = 1; id <= 6; ++id)
        EXPECT_EQ (Panel::uiScaleItemFor (Panel::uiScaleFactorFor (id)), id);
}

TEST_F (Settings, ChoosingAScaleResizesTheEditor)
{
    auto& e = openEditor();
    // 1.1 matches no item, so the panel opens with id 0 and the choice of 100% below is a real
    // change.
    e.setUIScale (1.1f);
    e.header.showSettingsPanel();
    auto& panel = *e.header.settingsPanel;
    EXPECT_EQ (panel.uiScaleBox.getSelectedId(), 0);
    EXPECT_EQ (panel.uiScaleBox.getText(), "110%");
    ASSERT_TRUE (e.header.settingsOverlay->isVisible());
    EXPECT_EQ (e.header.settingsOverlay->getParentComponent(), &e);

    panel.uiScaleBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (e.getWidth(), 1400);
    EXPECT_EQ (e.getHeight(), 930);
    EXPECT_FLOAT_EQ (e.lookAndFeel.uiScale, 1.0f);
    EXPECT_EQ (e.header.settingsOverlay->getBounds(), e.getLocalBounds()) << "the overlay follows the editor";
    EXPECT_EQ (panel.getBounds().getWidth(), 300);

    // 930 * 0.75 = 697.5 becomes 698 for the editor, while the panel's width is exactly 300 * 0.75
    // = 225.
    panel.uiScaleBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (e.getWidth(), 1050);
    EXPECT_EQ (e.getHeight(), 698) << "the header rounds 930 x 0.75";
    EXPECT_EQ (panel.getWidth(), 225);
    testutil::snapshot (e, "editor-settings-open-75");
}

TEST_F (Settings, EveryChangeReachesTheProcessor)
{
    auto& e = openEditor();
    settle();
    e.header.showSettingsPanel();
    auto& panel = *e.header.settingsPanel;
    auto& shared = bo::SettingsManager::getInstance();

    // The panel opens with the processor's settings.
    EXPECT_TRUE (panel.parameterArtToggle.getToggleState());
    EXPECT_TRUE (panel.adaaToggle.getToggleState());
    // Combo box ids start at 1 because 0 means no selection, so an id is the setting's index plus
    // one.
    EXPECT_EQ (panel.oversamplingBox.getSelectedId(), processor->getOversamplingFactor() + 1);
    EXPECT_EQ (panel.looperModeBox.getSelectedId(), processor->getLooperMode() + 1);

    panel.adaaToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (processor->getAntiAliasingEnabled());

    panel.oversamplingBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (processor->getOversamplingFactor(), 0) << "\"Off\" is index 0";

    panel.looperLargeIconsToggle.setToggleState (true, juce::sendNotificationSync);
    // A raw parameter value is a float even for a switch, hence the comparison with 0.5.
    EXPECT_GT (processor->getParameters().getRawParameterValue (bo::ids::looper::displayLargeIcons)->load(), 0.5f);

    // This setting is kept in two places, the processor and the process-wide settings, and both
    // have to change.
    panel.displaySignalLevelsToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (processor->getDisplaySignalLevels());
    EXPECT_FALSE (shared.getDisplaySignalLevels());

    panel.parameterArtToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (processor->getParameterArtEnabled());
    EXPECT_FALSE (e.parameterArt->isVisible());

    // Looper mode: processor, process-wide settings and the bottom section's visible panel.
    panel.looperModeBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (processor->getLooperMode(), 0);
    EXPECT_EQ (shared.getLooperMode(), bo::simpleLooper);
    EXPECT_TRUE (e.bottomSection->simpleLooper.isVisible());
    EXPECT_FALSE (e.bottomSection->advancedLooper.isVisible());

    // The header's copies change only through the editor's setters.
    EXPECT_TRUE (e.header.adaaEnabled);
    e.refreshSettingsFromProcessor();
    EXPECT_FALSE (e.header.adaaEnabled);
    EXPECT_EQ (e.header.looperMode, 0);

    // A click outside closes the panel; the next "settings" shows the same panel again.
    auto* overlay = e.header.settingsOverlay.get();
    // The overlay covers the whole editor, so a click at (2, 2) reaches it beside the panel.
    overlay->mouseDown (testutil::mouseEvent (*overlay, { 2.0f, 2.0f }));
    testutil::runMessageLoopFor (20);
    EXPECT_FALSE (overlay->isVisible());
    // Closing takes the overlay out of the editor without destroying it: the header keeps the
    // object, which is why the raw pointer can still be read here.
    EXPECT_EQ (overlay->getParentComponent(), nullptr);

    auto* first = e.header.settingsPanel.get();
    e.header.showSettingsPanel();
    EXPECT_EQ (e.header.settingsPanel.get(), first);
    EXPECT_FALSE (first->adaaToggle.getToggleState());
}
