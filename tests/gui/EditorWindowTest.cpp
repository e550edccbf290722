#include "EditorTestHelpers.h"

#include "blocks/ParameterIds.h"
#include "gui/art/ParameterArtComponent.h"

// The editor window from a real processor, without a display: size and scale, the main layout,
// tab switching and lazy building, the update timer's follow-up in the window, and a clean end.

namespace
{
using Editor = testutil::EditorTest;

juce::Rectangle<int> boundsOf (const juce::Component& c) { return c.getBounds(); }

/** The main layout at scale 1 and at 0.75 (each design constant times the scale, truncated). */
struct LayoutCase
{
    float scale;
    int width, height;
    juce::Rectangle<int> header, spot, pre, tone, post, prev, slotA, slotF, next, bottom, tabArea;
};

const LayoutCase layoutCases[] = {
    { 1.0f, 1400, 930, { 0, 0, 1400, 70 }, { 1145, 18, 16, 16 }, { 10, 77, 100, 24 }, { 109, 77, 100, 24 }, { 208, 77, 100, 24 },
      { 1146, 75, 25, 24 }, { 1173, 75, 30, 24 }, { 1333, 75, 30, 24 }, { 1365, 75, 25, 24 }, { 0, 680, 1400, 250 }, { 0, 100, 1400, 580 } },
    // T = 52 + 22 = 74, L = 74 - 18 + 1 = 57, X = 1050 - 7 - 36 - 132 - 7 = 868, B = 187.
    { 0.75f, 1050, 697, { 0, 0, 1050, 52 }, { 858, 13, 12, 12 }, { 7, 57, 75, 18 }, { 81, 57, 75, 18 }, { 155, 57, 75, 18 },
      { 868, 56, 18, 18 }, { 887, 56, 22, 18 }, { 1002, 56, 22, 18 }, { 1025, 56, 18, 18 }, { 0, 510, 1050, 187 }, { 0, 74, 1050, 436 } },
};
} // namespace

TEST_F (Editor, OpensAtTheDesignSizeWithoutADisplayAndHoldsTheLayoutTable)
{
    auto& e = openEditor();
    EXPECT_EQ (e.getWidth(), 1400);
    EXPECT_EQ (e.getHeight(), 930);
    EXPECT_FLOAT_EQ (e.lookAndFeel.uiScale, 1.0f);
    EXPECT_FLOAT_EQ (processor->getUIScale(), 1.0f) << "the scale is kept in the processor";
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &e.lookAndFeel);

    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE ("scale " + juce::String (c.scale));
        e.setUIScale (c.scale);
        ASSERT_EQ (e.getWidth(), c.width);
        ASSERT_EQ (e.getHeight(), c.height);

        EXPECT_EQ (boundsOf (e.header), c.header);
        EXPECT_EQ (boundsOf (e.themeEditorSpot), c.spot);
        EXPECT_EQ (boundsOf (e.preLabel), c.pre);
        EXPECT_EQ (boundsOf (e.toneLabel), c.tone);
        EXPECT_EQ (boundsOf (e.postLabel), c.post);
        EXPECT_EQ (boundsOf (e.prevSlotButton), c.prev);
        EXPECT_EQ (boundsOf (e.slotButtons[0]), c.slotA);
        EXPECT_EQ (boundsOf (e.slotButtons[5]), c.slotF);
        EXPECT_EQ (boundsOf (e.nextSlotButton), c.next);
        EXPECT_EQ (boundsOf (*e.bottomSection), c.bottom);
        EXPECT_EQ (boundsOf (e.viewport), c.tabArea);
        EXPECT_EQ (boundsOf (*e.parameterArt), c.tabArea);
        EXPECT_EQ (boundsOf (*e.overlays.looperOverlay), c.tabArea);
        EXPECT_EQ (boundsOf (e.overlays.callOutOverlay), juce::Rectangle<int> (0, 0, c.width, c.height));
        EXPECT_EQ (e.preContent->getWidth(), c.width);
        EXPECT_EQ (e.preContent->getHeight(), (int) (580.0f * c.scale));

        testutil::snapshot (e, "editor-" + juce::String (c.width) + "x" + juce::String (c.height));
    }
}

TEST_F (Editor, SetUIScaleOfZeroOrLessGivesScaleOneAndTheDesignSize)
{
    auto& e = openEditor();

    for (const auto scale : { 0.0f, -1.0f })
    {
        e.setUIScale (0.75f);
        e.setUIScale (scale);
        EXPECT_EQ (e.getWidth(), 1400);
        EXPECT_EQ (e.getHeight(), 930);
        EXPECT_FLOAT_EQ (e.lookAndFeel.uiScale, 1.0f);
        EXPECT_FLOAT_EQ (processor->getUIScale(), 1.0f);
    }
}

TEST_F (Editor, ACornerResizeDerivesTheScaleAndStoresItOnceTheInitialFitRan)
{
    auto& e = openEditor();

    // Before the first initial-fit check the derived scale is used but not stored.
    e.setSize (1050, 697);
    EXPECT_NEAR (e.lookAndFeel.uiScale, 697.0f / 930.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (processor->getUIScale(), 1.0f);

    e.setUIScale (1.0f);
    settle();
    ASSERT_TRUE (e.initialFitDone);

    e.setSize (1050, 697);
    EXPECT_NEAR (e.lookAndFeel.uiScale, 697.0f / 930.0f, 1.0e-6f);
    EXPECT_NEAR (processor->getUIScale(), 697.0f / 930.0f, 1.0e-6f);
    EXPECT_EQ (e.header.getWidth(), 1050);

    // Below the smallest scale the layout keeps 0.5, while the size itself is what was given.
    e.setSize (600, 400);
    EXPECT_FLOAT_EQ (e.lookAndFeel.uiScale, 0.5f);
}

TEST_F (Editor, TheWindowLimitsAndAspectRatioAreThoseOfTheDesign)
{
    auto& e = openEditor();
    auto* c = e.getConstrainer();
    ASSERT_NE (c, nullptr);
    EXPECT_TRUE (e.isResizable());
    EXPECT_EQ (c->getMinimumWidth(), 700);
    EXPECT_EQ (c->getMinimumHeight(), 465);
    EXPECT_EQ (c->getMaximumWidth(), 2800);
    EXPECT_EQ (c->getMaximumHeight(), 1860);
    EXPECT_DOUBLE_EQ (c->getFixedAspectRatio(), 1400.0 / 930.0);

    // The editor's own sizes pass a host's check unchanged (the ratio alone would round 697.5 up).
    struct Case { juce::Rectangle<int> asked, expected; };
    const Case cases[] = {
        { { 0, 0, 1050, 697 }, { 0, 0, 1050, 697 } },
        { { 0, 0, 1400, 930 }, { 0, 0, 1400, 930 } },
        { { 0, 0, 700, 465 }, { 0, 0, 700, 465 } },
        { { 0, 0, 1750, 1162 }, { 0, 0, 1750, 1162 } },
        { { 0, 0, 1200, 600 }, { 0, 0, 1200, 797 } },
        { { 0, 0, 300, 200 }, { 0, 0, 700, 465 } },
        { { 0, 0, 5000, 3000 }, { 0, 0, 2800, 1860 } },
    };

    for (const auto& k : cases)
    {
        auto bounds = k.asked;
        c->checkBounds (bounds, bounds, {}, false, false, false, false);
        EXPECT_EQ (bounds, k.expected) << k.asked.toString();
    }

    // Dragging the top edge keeps the bottom where it was.
    juce::Rectangle<int> dragged (0, 100, 1050, 700);
    c->checkBounds (dragged, { 0, 103, 1050, 697 }, {}, true, false, false, false);
    EXPECT_EQ (dragged.getBottom(), 800);
}

TEST_F (Editor, AStoredScaleOpensAtItsSizeAndAHostThatGivesLessMakesItFit)
{
    processor->setUIScale (1.25f);
    auto& e = openEditor();
    EXPECT_EQ (e.getWidth(), 1750);
    EXPECT_EQ (e.getHeight(), 1162);

    // The host gives only 1600 x 1062: the initial-fit check adopts the scale that fits.
    e.setSize (1600, 1062);
    e.checkInitialFit (1.25f);
    const auto expected = juce::jmin (1062.0f / 930.0f, 1600.0f / 1400.0f);
    EXPECT_NEAR (processor->getUIScale(), expected, 1.0e-5f);
    EXPECT_EQ (e.getWidth(), (int) (1400.0f * expected));
    EXPECT_EQ (e.getHeight(), 1062);
    EXPECT_TRUE (e.initialFitDone);
}

TEST_F (Editor, TheInitialScaleIsTheLargestThatFitsTheDisplay)
{
    struct Case { int width, height; float expected; };
    const Case cases[] = { { 1280, 720, 0.75f }, { 1000, 600, 0.6f }, { 1920, 1080, 1.0f }, { 1280, 1024, 0.9f },
                           { 700, 400, 0.5f }, { 760, 500, 0.5f } };

    for (const auto& c : cases)
    {
        juce::Displays::Display display;
        display.userArea = { 0, 0, c.width, c.height };
        display.totalArea = display.userArea;
        EXPECT_FLOAT_EQ (BoEffectAudioProcessorEditor::initialScaleFor (&display), c.expected) << c.width << " x " << c.height;
    }

    EXPECT_FLOAT_EQ (BoEffectAudioProcessorEditor::initialScaleFor (nullptr), 1.0f) << "no display";

    // In the standalone program the window's title bar, notice and border must fit too: on a 720-pixel
    // screen 75 % (697 pixels of editor) would push the editor's bottom off screen.
    const auto frame = BoEffectAudioProcessorEditor::standaloneWindowFrame();
    const Case framed[] = { { 1280, 720, 0.7f }, { 1920, 1080, 1.0f }, { 1280, 1024, 0.9f }, { 1000, 600, 0.55f } };

    for (const auto& c : framed)
    {
        juce::Displays::Display display;
        display.userArea = { 0, 0, c.width, c.height };
        const auto scale = BoEffectAudioProcessorEditor::initialScaleFor (&display, frame);
        EXPECT_FLOAT_EQ (scale, c.expected) << "standalone, " << c.width << " x " << c.height;
        EXPECT_LE ((int) (930 * scale) + frame.getTopAndBottom(), c.height) << c.width << " x " << c.height;
    }
}

//==================================================================================================
TEST_F (Editor, TheStoredTabIsBuiltFirstAndTheOthersFollowThroughPostedSteps)
{
    processor->setSelectedTab (2);
    auto& e = openEditor();
    EXPECT_EQ (e.selectedTab, 2);
    EXPECT_FALSE (e.postBuilt) << "the stored tab is built through a posted step";
    EXPECT_FALSE (e.updateTimer.isTimerRunning());
    EXPECT_TRUE (e.postContent->isVisible());
    EXPECT_FALSE (e.preContent->isVisible());
    EXPECT_EQ (e.viewport.getViewedComponent(), e.postContent.get());

    settle();
    EXPECT_TRUE (e.postBuilt);
    EXPECT_TRUE (e.toneBuilt);
    EXPECT_FALSE (e.preBuilt) << "Pre waits for its first show";
    EXPECT_TRUE (e.updateTimer.isTimerRunning());
    EXPECT_EQ (e.updateTimer.getTimerInterval(), 30);
    EXPECT_TRUE (e.bottomBound);

    // Clicking the selected label does nothing; clicking "Pre" shows it and posts its build.
    e.mouseDown (testutil::mouseEvent (e.postLabel, { 5.0f, 5.0f }));
    EXPECT_EQ (e.selectedTab, 2);

    e.mouseDown (testutil::mouseEvent (e.preLabel, { 5.0f, 5.0f }));
    EXPECT_EQ (e.selectedTab, 0);
    EXPECT_EQ (processor->getSelectedTab(), 0);
    EXPECT_TRUE (e.preContent->isVisible());
    EXPECT_FALSE (e.postContent->isVisible());
    EXPECT_FALSE (e.preBuilt);
    settle();
    EXPECT_TRUE (e.preBuilt);

    EXPECT_EQ (e.preLabel.findColour (juce::Label::textColourId), e.lookAndFeel.fillColour);
    EXPECT_EQ (e.postLabel.findColour (juce::Label::textColourId), e.lookAndFeel.textColour);
}

TEST_F (Editor, AStoredTabOutsideTheThreeSelectsPre)
{
    processor->setSelectedTab (7);
    auto& e = openEditor();
    EXPECT_EQ (e.selectedTab, 0);
    EXPECT_EQ (e.viewport.getViewedComponent(), e.preContent.get());
}

TEST_F (Editor, DeletingTheEditorWhilePostedStepsArePendingIsSafe)
{
    for (int round = 0; round < 3; ++round)
    {
        openEditor();
        editor.reset();
        settle();
    }

    // And once between the steps: after the timer started, before the Post content.
    openEditor();
    testutil::runMessageLoopUntil ([this] { return editor->updateTimer.isTimerRunning(); });
    editor.reset();
    settle();
    SUCCEED();
}

TEST_F (Editor, ClosingLeavesNoReferenceToTheLookAndFeel)
{
    auto& e = openEditor();
    settle();
    juce::WeakReference<juce::LookAndFeel> lookAndFeel (&e.lookAndFeel);
    ASSERT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), lookAndFeel.get());
    ASSERT_TRUE (bo::Theme::getInstance().onChange != nullptr);
    ASSERT_TRUE (bo::SettingsManager::getInstance().looperModeCallback != nullptr);

    editor.reset();

    EXPECT_EQ (lookAndFeel.get(), nullptr);
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), nullptr);
    EXPECT_EQ (dynamic_cast<boCustomLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
        << "the framework's default look and feel is its own again";
    EXPECT_TRUE (bo::Theme::getInstance().onChange == nullptr);
    EXPECT_TRUE (bo::SettingsManager::getInstance().looperModeCallback == nullptr);

    // A component drawn with the default look and feel afterwards draws with a live one.
    juce::Slider slider;
    slider.setBounds (0, 0, 100, 100);
    testutil::paint (slider);

    // The modulation manager's open-editor request goes nowhere now.
    processor->getModulationManager().setOpenEditorCallback (nullptr);
}

//==================================================================================================
TEST_F (Editor, TheArtIsToldWhereThePanelsAreAndFollowsTheArtSetting)
{
    auto& e = openEditor();
    auto art = std::make_unique<testutil::RecordingArt>();
    auto* recording = art.get();
    e.parameterArt = std::move (art);
    e.content.addAndMakeVisible (*e.parameterArt);

    e.updateArtExclusionAreas();
    // No panels yet: only the column above the selected label, 10 units high.
    ASSERT_EQ (recording->areas.size(), 1u);
    EXPECT_EQ (recording->areas[0], juce::Rectangle<int> (e.preLabel.getX(), 0, e.preLabel.getWidth(), 10));

    // The art follows the parameter-art setting.
    e.header.onParameterArtChanged (false);
    EXPECT_FALSE (recording->isVisible());
    EXPECT_FALSE (processor->getParameterArtEnabled());
    e.header.onParameterArtChanged (true);
    EXPECT_TRUE (recording->isVisible());
}

TEST_F (Editor, TheTimerFollowsAStoredScaleAndFallsBackWhenTheWindowStaysSmaller)
{
    auto& e = openEditor();
    processor->setUIScale (1.5f);
    e.updateTimer.timerCallback();
    EXPECT_EQ (e.getWidth(), 2100);
    EXPECT_EQ (e.getHeight(), 1395);
    EXPECT_FLOAT_EQ (e.lookAndFeel.uiScale, 1.5f);

    // A scale of 0 or less is ignored.
    processor->setUIScale (0.0f);
    e.updateTimer.timerCallback();
    EXPECT_EQ (e.getWidth(), 2100);

    // A host that keeps the window at 1400 x 930: the window adopts the scale of the size it got,
    // and the stored scale returns to it.
    e.setUIScale (1.0f);

    struct KeepsItsSize : public juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component& c, bool, bool wasResized) override
        {
            if (wasResized && c.getWidth() != 1400)
                c.setSize (1400, 930);
        }
    } host;

    e.addComponentListener (&host);
    processor->setUIScale (1.5f);
    e.updateTimer.timerCallback();
    e.removeComponentListener (&host);

    EXPECT_EQ (e.getWidth(), 1400);
    EXPECT_FLOAT_EQ (e.lookAndFeel.uiScale, 1.0f);
    EXPECT_FLOAT_EQ (processor->getUIScale(), 1.0f);
}

TEST_F (Editor, TheTunerReadingIsCopiedOnlyWhileTheTunerModalIsOpen)
{
    auto& e = openEditor();
    auto tuner = std::make_unique<testutil::CountingTuner>();
    auto* counting = tuner.get();
    e.overlays.tunerComponent = std::move (tuner);

    e.updateTimer.timerCallback();
    EXPECT_EQ (counting->results, 0);

    e.header.tunerButton.setToggleState (true, juce::sendNotificationSync);
    ASSERT_TRUE (e.overlays.isTunerModalOpen());
    EXPECT_TRUE (processor->isTunerEnabled());
    EXPECT_EQ (e.overlays.tunerBackground->getBounds(), e.getLocalBounds());
    EXPECT_EQ (counting->getBounds(), juce::Rectangle<int> (400, 265, 600, 400));
    testutil::snapshot (e, "editor-tuner-modal");

    e.updateTimer.timerCallback();
    EXPECT_EQ (counting->results, 1);

    // A click on the dark background closes it after the click: button off, parameter 0.
    e.overlays.tunerBackground->mouseDown (testutil::mouseEvent (*e.overlays.tunerBackground, { 5.0f, 5.0f }));
    EXPECT_TRUE (e.overlays.isTunerModalOpen());
    settle();
    EXPECT_FALSE (e.overlays.isTunerModalOpen());
    EXPECT_FALSE (e.header.tunerButton.getToggleState());
    EXPECT_FALSE (processor->isTunerEnabled());
    EXPECT_FLOAT_EQ (processor->getParameters().getRawParameterValue (bo::ids::tunerEnabled)->load(), 0.0f);

    e.updateTimer.timerCallback();
    EXPECT_EQ (counting->results, 1);
    EXPECT_EQ (e.overlays.tunerComponent.get(), counting) << "the tuner display is kept for the next showing";
}

TEST_F (Editor, APendingSlotIsHighlightedUntilItsSwitchCompletes)
{
    auto& e = openEditor();
    const auto filled = [&e] (int i) { return e.slotButtons[(size_t) i].findColour (juce::TextButton::buttonColourId) == e.lookAndFeel.fillColour; };

    EXPECT_TRUE (filled (0));
    ASSERT_TRUE (processor->getSlotManager().requestSlot (4));
    e.updateSlotButtonColours();
    EXPECT_TRUE (filled (4));
    EXPECT_FALSE (filled (0));

    // A second request while E is pending is refused: E stays highlighted.
    processor->getSlotManager().requestSlot (2);
    e.updateSlotButtonColours();
    EXPECT_TRUE (filled (4));
    EXPECT_FALSE (filled (2));
    EXPECT_EQ (e.slotButtons[4].findColour (juce::TextButton::textColourOffId), e.lookAndFeel.backgroundColour);
    EXPECT_EQ (e.slotButtons[2].findColour (juce::TextButton::textColourOffId), e.lookAndFeel.textColour);
}

TEST_F (Editor, TheVisualiserAsksForItsWindowTripledWhileSyncingAndNeverMoreThanTheRing)
{
    using Demand = bo::gui::BottomSectionPanels::VisualiserDemand;
    struct Case { Demand demand; int expected; };
    const Case cases[] = {
        { { 0, 2048, false, 16384, false }, 2048 },
        { { 0, 2048, true, 16384, false }, 6144 },
        { { 0, 8192, true, 16384, false }, 16384 },
        { { 2, 2048, true, 8192, false }, 8192 },
        { { 1, 2048, false, 32768, false }, 16384 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bo::gui::BottomSectionPanels::samplesWanted (c.demand), c.expected);
}

TEST_F (Editor, AStateLoadOnTheMessageThreadRefreshesTheSettings)
{
    auto& e = openEditor();
    e.header.showSettingsPanel();
    ASSERT_NE (e.header.settingsPanel, nullptr);

    auto other = testutil::makeProcessor();
    other->setAntiAliasingEnabled (false);
    other->setOversamplingFactor (4);
    other->setParameterArtEnabled (false);
    juce::MemoryBlock state;
    other->getStateInformation (state);

    processor->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FALSE (e.header.adaaEnabled);
    EXPECT_EQ (e.header.oversamplingIndex, 4);
    EXPECT_FALSE (e.header.settingsPanel->adaaToggle.getToggleState()) << "the open panel shows the loaded settings";
    EXPECT_EQ (e.header.settingsPanel->oversamplingBox.getSelectedId(), 5);
    EXPECT_FALSE (e.parameterArt->isVisible());
}

TEST_F (Editor, SwitchedOffArtRunsNoTimer)
{
    // The art ticks and renders only while it shows: the setting reaches the art itself, not only
    // the place that holds it (a running timer there would cost CPU with the art switched off).
    const auto artTimerRunning = [] (juce::Component& place)
    {
        for (auto* child : place.getChildren())
            if (auto* art = dynamic_cast<bo::gui::ParameterArtComponent*> (child))
                return art->isTimerRunning();

        ADD_FAILURE() << "no art in its place";
        return false;
    };

    processor->setParameterArtEnabled (false);
    auto& e = openEditor();
    EXPECT_FALSE (artTimerRunning (*e.parameterArt)) << "opened with the art off";

    e.header.showSettingsPanel();
    ASSERT_NE (e.header.settingsPanel, nullptr);
    auto& toggle = e.header.settingsPanel->parameterArtToggle;

    toggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (artTimerRunning (*e.parameterArt));
    toggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (artTimerRunning (*e.parameterArt));
}

TEST_F (Editor, IsOpaqueExactlyWhileTheThemeBackgroundIs)
{
    // An opaque editor spares the host's or the standalone window's own background a repaint
    // under every repaint of the editor; a see-through theme background must show what is behind.
    auto& e = openEditor();
    EXPECT_TRUE (e.isOpaque()) << "the default theme's background is opaque";

    auto& theme = bo::Theme::getInstance();
    const auto background = theme.backgroundColour;
    theme.backgroundColour = background.withAlpha (0.5f);
    theme.onChange();
    EXPECT_FALSE (e.isOpaque());

    theme.backgroundColour = background;
    theme.onChange();
    EXPECT_TRUE (e.isOpaque());

    // An opaque editor covers every pixel: a snapshot without its parent's background has none
    // of the transparent black left.
    const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 0.5f);
    for (const auto& point : { juce::Point<int> (0, 0), { image.getWidth() - 1, image.getHeight() - 1 }, { image.getWidth() / 2, image.getHeight() / 2 } })
        EXPECT_EQ (image.getPixelAt (point.x, point.y).getAlpha(), 255) << point.toString();
}
