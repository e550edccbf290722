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
    ~EditorDesktop() override
    {
        closeEditor();
        processor.reset();
    }

    BoEffectAudioProcessorEditor& openOnDesktop() { return testutil::openEditorOnDesktop (*processor, editor); }

    void closeEditor()
    {
        editor.reset();
        testutil::runMessageLoopFor (20);
    }

    testutil::FreshSettings settings;
    std::unique_ptr<BoEffectAudioProcessor> processor = testutil::makeProcessor();
    std::unique_ptr<BoEffectAudioProcessorEditor> editor;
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

    e.themeEditorSpot.mouseDoubleClick (testutil::mouseEvent (e.themeEditorSpot, { 8.0f, 8.0f }, M (M::leftButtonModifier | M::ctrlModifier | M::altModifier), 2));
    EXPECT_EQ (e.themeEditorWindow.getComponent(), nullptr) << "a left-button double click does nothing";

    e.themeEditorSpot.mouseDoubleClick (testutil::mouseEvent (e.themeEditorSpot, { 8.0f, 8.0f }, gesture, 2));
    auto* window = e.themeEditorWindow.getComponent();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Theme Editor");
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isAlwaysOnTop());
    ASSERT_NE (window->getContentComponent(), nullptr);
    EXPECT_EQ (window->getContentComponent()->getWidth(), 450);
    EXPECT_EQ (window->getContentComponent()->getHeight(), 810);
    testutil::runMessageLoopFor (50);

    e.themeEditorSpot.mouseDoubleClick (testutil::mouseEvent (e.themeEditorSpot, { 8.0f, 8.0f }, gesture, 2));
    EXPECT_EQ (e.themeEditorWindow.getComponent(), window) << "a second gesture brings the same window to the front";

    // Closing the editor deletes the window.
    closeEditor();
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
}

TEST_F (EditorDesktop, ACallOutDimsTheWindowAroundItsTargetUntilTheBoxCloses)
{
    auto& e = openOnDesktop();
    auto content = std::make_unique<juce::Component>();
    content->setSize (200, 120);

    const auto target = e.header.globalRateSlider.getScreenBounds();
    e.launchCallOut (std::move (content), target);
    testutil::runMessageLoopFor (50);

    ASSERT_NE (e.callOutBox.getComponent(), nullptr);
    EXPECT_TRUE (e.callOutOverlay.isVisible());
    EXPECT_EQ (e.callOutOverlay.getParentComponent(), e.getTopLevelComponent());
    EXPECT_EQ (e.callOutOverlay.hole, e.getTopLevelComponent()->getLocalArea (nullptr, target));
    EXPECT_TRUE (e.callOutOverlay.isTimerRunning());
    testutil::snapshot (e, "editor-callout-dimmed");

    // Without see-through windows (no compositor here) the box is drawn inside the window, in
    // front of the dimming.
    if (! juce::Desktop::canUseSemiTransparentWindows())
    {
        EXPECT_EQ (e.callOutBox->getParentComponent(), e.getTopLevelComponent());
        EXPECT_GT (e.getTopLevelComponent()->getIndexOfChildComponent (e.callOutBox.getComponent()),
                   e.getTopLevelComponent()->getIndexOfChildComponent (&e.callOutOverlay));
        EXPECT_TRUE (e.getScreenBounds().contains (e.callOutBox->getScreenBounds()));
    }

    // A second call-out replaces the first.
    auto second = std::make_unique<juce::Component>();
    second->setSize (100, 100);
    juce::Component::SafePointer<juce::CallOutBox> first (e.callOutBox.getComponent());
    e.launchCallOut (std::move (second), e.header.globalSmoothSlider.getScreenBounds());
    EXPECT_EQ (first, nullptr) << "the first box is gone at once";
    ASSERT_NE (e.callOutBox.getComponent(), nullptr);
    testutil::runMessageLoopFor (50);
    EXPECT_TRUE (e.callOutOverlay.isVisible());

    e.callOutBox->dismiss();
    ASSERT_TRUE (testutil::runMessageLoopUntil ([&e] { return ! e.callOutOverlay.isVisible(); }, 1000));
    EXPECT_EQ (e.callOutOverlay.getParentComponent(), &e.content) << "the overlay returns home";
}

TEST_F (EditorDesktop, TheWaveformIsRedrawnOnlyWhenItsSamplesChange)
{
    auto& e = openOnDesktop();
    testutil::runMessageLoopUntil ([&e] { return e.postBuilt; });
    auto* visualiser = dynamic_cast<bo::gui::VisualizerComponent*> (&e.bottomSection->getPanels().getVisualiser());
    ASSERT_NE (visualiser, nullptr);
    ASSERT_TRUE (visualiser->isShowing());
    ASSERT_EQ (visualiser->getMode(), 0) << "the waveform display is the default";

    // No audio flowing: after the first picture, the same samples draw nothing new.
    testutil::runMessageLoopFor (300);
    const auto idleRenders = visualiser->getRenderCount();
    EXPECT_GT (idleRenders, 0);
    testutil::runMessageLoopFor (500);
    EXPECT_EQ (visualiser->getRenderCount(), idleRenders);

    // A signal reaches the display at once.
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;

    for (int i = 0; i < 8; ++i)
    {
        for (int n = 0; n < block.getNumSamples(); ++n)
            for (int ch = 0; ch < 2; ++ch)
                block.setSample (ch, n, 0.5f * std::sin (0.05f * (float) (i * 512 + n)));

        processor->processBlock (block, midi);
    }

    testutil::runMessageLoopFor (200);
    EXPECT_GT (visualiser->getRenderCount(), idleRenders);
}
