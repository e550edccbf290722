/*
 * Runs a live editor in real desktop windows and checks its geometry, window lifetime and
 * repainting through its own members. The fixture owns one processor and at most one editor at a
 * time, so scale and tab can outlive an editor that is closed and opened again. Much of the
 * editor's work happens in later messages, so the tests pump the message loop between an action
 * and the checks that depend on it. Expected sizes are literal pixels that hold only on a 1280 x
 * 720 screen.
 */
#include "ControlTestHelpers.h"
#include "EditorTestHelpers.h"

#include "gui/views/VisualizerComponent.h"

#include <cmath>

// The editor on a real (virtual) display: the scale it picks for the screen, opening and closing
// it many times, the theme editor window behind the hidden spot, and the call-out dimming.

namespace
{
class EditorDesktop : public testutil::DesktopTest
{
protected:
    // The editor goes before the processor it was opened on. A test that already closed its editor
    // passes through closeEditor() again, where resetting an empty pointer does nothing.
    ~EditorDesktop() override
    {
        closeEditor();
        processor.reset();
    }

    // The returned reference dies with closeEditor(), so a test that reopens must take a new one.
    BoEffectAudioProcessorEditor& openOnDesktop() { return testutil::openEditorOnDesktop (*processor, editor); }

    // Pumps the loop after the delete so that messages still queued by the editor are handled
    // while the processor exists.
    void closeEditor()
    {
        editor.reset();
        testutil::runMessageLoopFor (20);
    }

    // Declared before the processor, so it is constructed first and destroyed last.
    testutil::FreshSettings settings;
    std::unique_ptr<BoEffectAudioProcessor> processor = testutil::makeProcessor();
    std::unique_ptr<BoEffectAudioProcessorEditor> editor;
    // Counted while the fixture is built, before a test body opens anything; the tests compare
    // against it to find windows left behind.
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
};
} // namespace

TEST_F (EditorDesktop, OpensAtThreeQuartersOnA1280By720Screen)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    ASSERT_EQ (display->userArea.getWidth(), 1280) << "ctest runs this on a 1280 x 720 virtual screen";
    ASSERT_EQ (display->userArea.getHeight(), 720);

    auto& e = openOnDesktop();
    // The design size is 1400 x 930. At 0.75 that is 1050 x 697.5, cut to 697; the next 5 % step,
    // 0.8, would need 744 pixels of height and the screen has 720.
    EXPECT_EQ (e.getWidth(), 1050);
    EXPECT_EQ (e.getHeight(), 697);
    EXPECT_FLOAT_EQ (e.lookAndFeel.uiScale, 0.75f);
    EXPECT_FLOAT_EQ (processor->getUIScale(), 0.75f);

    testutil::runMessageLoopUntil ([&e] { return e.postBuilt && e.initialFitDone; });
    EXPECT_EQ (e.getWidth(), 1050) << "the initial-fit checks keep a window that got its size";
    testutil::snapshot (e, "editor-desktop-1050x697");

    // Reopened, it comes back at the stored scale and tab.
    e.mouseDown (testutil::mouseEvent (e.toneLabel, { 5.0f, 5.0f }));
    closeEditor();
    auto& again = openOnDesktop();
    EXPECT_EQ (again.getWidth(), 1050);
    EXPECT_EQ (again.selectedTab, 1);
}

TEST_F (EditorDesktop, OpensAndClosesTwentyTimes)
{
    // Twenty rounds pair each remainder of 4 with each remainder of 5 exactly once. The fully
    // built rounds 0, 5, 10 and 15 therefore meet no panel, settings, about and tuner in turn; the
    // other rounds close without waiting for postBuilt.
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto& e = openOnDesktop();

        // Some rounds close with panels, overlays and the update chain half way.
        if (round % 4 == 1)
            e.header.showSettingsPanel();
        if (round % 4 == 2)
            e.header.showAboutPanel();
        if (round % 4 == 3)
            e.header.tunerButton.setToggleState (true, juce::sendNotificationSync);
        if (round % 5 == 0)
            testutil::runMessageLoopUntil ([&e] { return e.postBuilt; });

        // The default look and feel is global but points at a member of this editor. It has to be
        // given back on closing, or later components would use a deleted object.
        ASSERT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &e.lookAndFeel);
        closeEditor();
        EXPECT_EQ (dynamic_cast<boCustomLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore) << "no window of the editor is left on the desktop";
    }
}

TEST_F (EditorDesktop, TheHiddenSpotOpensOneThemeEditorWindow)
{
    auto& e = openOnDesktop();
    using M = juce::ModifierKeys;
    const M gesture (M::rightButtonModifier | M::ctrlModifier | M::altModifier);

    // Same place, modifiers and click count as the real gesture, so only the mouse button can make
    // the difference.
    e.themeEditorSpot.mouseDoubleClick (testutil::mouseEvent (e.themeEditorSpot, { 8.0f, 8.0f }, M (M::leftButtonModifier | M::ctrlModifier | M::altModifier), 2));
    EXPECT_EQ (e.overlays.themeEditorWindow.getComponent(), nullptr) << "a left-button double click does nothing";

    e.themeEditorSpot.mouseDoubleClick (testutil::mouseEvent (e.themeEditorSpot, { 8.0f, 8.0f }, gesture, 2));
    auto* window = e.overlays.themeEditorWindow.getComponent();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Theme Editor");
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isAlwaysOnTop());
    ASSERT_NE (window->getContentComponent(), nullptr);

    // 450 x 810 does not fit the 720-pixel screen: the window takes the screen's height, its title
    // bar included, and the rows scroll in what is left. With no window manager to draw a native
    // title bar, the framework's own one keeps the close button.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_TRUE (area.contains (window->getScreenBounds())) << window->getScreenBounds().toString();
    EXPECT_FALSE (window->isUsingNativeTitleBar());
    EXPECT_EQ (window->getHeight(), area.getHeight());
    auto* themeEditor = window->getContentComponent();
    EXPECT_EQ (themeEditor->getWidth(), 450);
    EXPECT_LT (themeEditor->getHeight(), 810);
    juce::Viewport* rows = nullptr;
    for (auto* child : themeEditor->getChildren())
        if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
            rows = viewport;
    ASSERT_NE (rows, nullptr);
    ASSERT_NE (rows->getViewedComponent(), nullptr);
    EXPECT_LT (rows->getViewHeight(), rows->getViewedComponent()->getHeight());
    EXPECT_TRUE (rows->getVerticalScrollBar().isVisible()) << "the rows scroll";
    testutil::runMessageLoopFor (50);

    e.themeEditorSpot.mouseDoubleClick (testutil::mouseEvent (e.themeEditorSpot, { 8.0f, 8.0f }, gesture, 2));
    EXPECT_EQ (e.overlays.themeEditorWindow.getComponent(), window) << "a second gesture brings the same window to the front";

    // Closing the editor deletes the window.
    closeEditor();
    // The theme editor is a desktop window of its own, so it would still be counted here if it
    // outlived the editor.
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
}

TEST_F (EditorDesktop, AWindowPastTheScreenEdgeTakesTheLargestScaleThatFitsWhereItStands)
{
    auto& e = openOnDesktop();
    testutil::runMessageLoopUntil ([&e] { return e.initialFitDone; });

    // Measured through the window system: no window manager here, so no frame.
    const auto placement = bo::gui::screenfit::measure (e);
    ASSERT_TRUE (placement.has_value());
    EXPECT_EQ (placement->window, e.getScreenBounds());
    EXPECT_EQ (placement->frame, juce::BorderSize<int>());
    EXPECT_EQ (placement->usable, juce::Rectangle<int> (0, 0, 1280, 720));

    // A host's window (this editor is not the standalone program's) is never moved: from (100, 200)
    // the editor has 1180 x 520 pixels of room.
    e.setTopLeftPosition (100, 200);
    // Lets the window system deliver the move before the fit measures where the window stands.
    testutil::runMessageLoopFor (50);
    e.firstScaleInSteps = true;
    e.fitWindowToScreen (true);
    // Height decides: 520 / 930 is about 0.559, which steps down to 0.55, giving 770 x 511. At 0.6
    // the window would need 558 pixels.
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (100, 200, 770, 511)) << "a first opening keeps to the 5 % steps";
    EXPECT_FLOAT_EQ (processor->getUIScale(), 0.55f);

    // Back to a scale that does not fit: 697 pixels from y = 200 would end at 897, so the next fit
    // has something to reduce.
    e.setUIScale (0.75f);
    e.firstScaleInSteps = false;
    e.fitWindowToScreen (false);
    EXPECT_EQ (e.getPosition(), juce::Point<int> (100, 200));
    EXPECT_EQ (e.getWidth(), 782) << "a chosen scale is reduced to the largest that fits";
    // The unrounded scale gives a height of 520 that may be cut to 519 in floating point, so the
    // bottom edge is 720 or 719.
    EXPECT_LE (e.getBottom(), 720);
    EXPECT_GE (e.getBottom(), 719);
    EXPECT_NEAR (processor->getUIScale(), 520.0f / 930.0f, 1.0e-4f);

    e.setTopLeftPosition (100, 400);
    testutil::runMessageLoopFor (50);
    e.fitWindowToScreen (false);
    // Only 320 pixels remain below y = 400, which would mean a scale near 0.34. The floor of 0.5
    // wins, and the window ends at 865, past the screen.
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (100, 400, 700, 465)) << "never below half the design size";
}

TEST_F (EditorDesktop, ACallOutDimsTheWindowAroundItsTargetUntilTheBoxCloses)
{
    auto& e = openOnDesktop();
    auto content = std::make_unique<juce::Component>();
    content->setSize (200, 120);

    const auto target = e.header.globalRateSlider.getScreenBounds();
    e.overlays.launchCallOut (std::move (content), target);
    testutil::runMessageLoopFor (50);

    ASSERT_NE (e.overlays.callOutBox.getComponent(), nullptr);
    EXPECT_TRUE (e.overlays.callOutOverlay.isVisible());
    EXPECT_EQ (e.overlays.callOutOverlay.getParentComponent(), e.getTopLevelComponent());
    // The target was given in screen coordinates, while the hole is in those of the window that
    // now holds the overlay.
    EXPECT_EQ (e.overlays.callOutOverlay.hole, e.getTopLevelComponent()->getLocalArea (nullptr, target));
    EXPECT_TRUE (e.overlays.callOutOverlay.isTimerRunning());
    testutil::snapshot (e, "editor-callout-dimmed");

    // Without see-through windows (no compositor here) the box is drawn inside the window, in
    // front of the dimming.
    if (! juce::Desktop::canUseSemiTransparentWindows())
    {
        EXPECT_EQ (e.overlays.callOutBox->getParentComponent(), e.getTopLevelComponent());
        // A higher child index is drawn later, so the box must come after the overlay or it would
        // be dimmed too.
        EXPECT_GT (e.getTopLevelComponent()->getIndexOfChildComponent (e.overlays.callOutBox.getComponent()),
                   e.getTopLevelComponent()->getIndexOfChildComponent (&e.overlays.callOutOverlay));
        EXPECT_TRUE (e.getScreenBounds().contains (e.overlays.callOutBox->getScreenBounds()));
    }

    // A second call-out replaces the first.
    auto second = std::make_unique<juce::Component>();
    second->setSize (100, 100);
    // A SafePointer turns null when its component is deleted. The check below runs without pumping
    // messages, so the old box must be deleted inside launchCallOut itself.
    juce::Component::SafePointer<juce::CallOutBox> first (e.overlays.callOutBox.getComponent());
    e.overlays.launchCallOut (std::move (second), e.header.globalSmoothSlider.getScreenBounds());
    EXPECT_EQ (first, nullptr) << "the first box is gone at once";
    ASSERT_NE (e.overlays.callOutBox.getComponent(), nullptr);
    testutil::runMessageLoopFor (50);
    // Closing the first box must not take away the dimming that now belongs to the second.
    EXPECT_TRUE (e.overlays.callOutOverlay.isVisible());

    e.overlays.callOutBox->dismiss();
    // dismiss() only posts a message, so the overlay can go away only once the loop runs.
    ASSERT_TRUE (testutil::runMessageLoopUntil ([&e] { return ! e.overlays.callOutOverlay.isVisible(); }, 1000));
    EXPECT_EQ (e.overlays.callOutOverlay.getParentComponent(), &e.content) << "the overlay returns home";
}

TEST_F (EditorDesktop, TheWaveformIsRedrawnOnlyWhenItsSamplesChange)
{
    auto& e = openOnDesktop();
    testutil::runMessageLoopUntil ([&e] { return e.postBuilt; });
    auto* visualiser = dynamic_cast<bo::gui::VisualizerComponent*> (&e.bottomSection->getPanels().getVisualiser());
    ASSERT_NE (visualiser, nullptr);
    // A hidden component is not painted, and the render counts below would then prove nothing.
    ASSERT_TRUE (visualiser->isShowing());
    ASSERT_EQ (visualiser->getMode(), 0) << "the waveform display is the default";

    // No audio flowing: after the first picture, the same samples draw nothing new.
    testutil::runMessageLoopFor (300);
    // The first wait lets the opening pictures finish; the count must then stay exactly the same
    // through a longer wait.
    const auto idleRenders = visualiser->getRenderCount();
    EXPECT_GT (idleRenders, 0);
    testutil::runMessageLoopFor (500);
    EXPECT_EQ (visualiser->getRenderCount(), idleRenders);

    // A signal reaches the display at once.
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;

    for (int i = 0; i < 8; ++i)
    {
        // Refilled for each block because processBlock writes its output into the same buffer. The
        // i * 512 offset keeps the sine continuous across the 8 blocks, 4096 samples in all.
        for (int n = 0; n < block.getNumSamples(); ++n)
            for (int ch = 0; ch < 2; ++ch)
                block.setSample (ch, n, 0.5f * std::sin (0.05f * (float) (i * 512 + n)));

        processor->processBlock (block, midi);
    }

    testutil::runMessageLoopFor (200);
    // The blocks are processed in a burst before the loop runs, so the number of new pictures is
    // open and only an increase is checked.
    EXPECT_GT (visualiser->getRenderCount(), idleRenders);
}
