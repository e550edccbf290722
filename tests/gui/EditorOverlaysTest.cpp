/*
 * Checks the overlay components one at a time and then the EditorOverlays object that owns and
 * places them. Drawing is judged by painting a component over white and reading single pixels;
 * timers and mouse handlers are called directly, so the message loop runs only where a close is
 * posted for later. The looper overlay takes its state in timerCallback and draws it in the next
 * paint, so a test changes the panels, calls the timer, then paints. The looper mode is shared by
 * the whole process, which is why the fixture holds fresh settings.
 */
#include "ControlTestHelpers.h"
#include "EditorTestHelpers.h"

#include "blocks/ParameterIds.h"
#include "gui/editor/EditorOverlays.h"

// The small components over the editor window: the looper overlay, the call-out dimming with its
// hole, the tuner's modal background and the theme-editor spot's gesture; and the overlays object
// that shows them over a window (here a plain component, no editor): the tuner modal, the looper
// overlay's place and the clean end.

namespace
{
using Editor = BoEffectAudioProcessorEditor;

class Overlays : public testutil::GuiTest
{
protected:
    testutil::FreshSettings settings;

    std::unique_ptr<BoEffectAudioProcessor> processor = testutil::makeProcessor();
};

juce::Colour centreOf (const juce::Image& image)
{
    return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
}
} // namespace

TEST_F (Overlays, TheLooperOverlayDrawsTheStateOfTheProcessWideModesLooperWhileLargeIconsAreOn)
{
    testutil::FakeBottomPanels panels;
    Editor::LooperOverlay overlay;
    overlay.panels = &panels;
    // The overlay gets the parameter's live value, not a copy, so the setParam further down
    // reaches it at the next timerCallback.
    overlay.largeIconsValue = processor->getParameters().getRawParameterValue (bo::ids::looper::displayLargeIcons);
    overlay.setSize (1400, 580);
    const auto background = juce::Colours::white;

    // Large icons off: nothing, whatever the state.
    panels.advancedState = 1;
    overlay.timerCallback();
    EXPECT_TRUE (testutil::closeTo (centreOf (testutil::paintOver (overlay, background)), background));

    testutil::setParam (processor->getParameters(), bo::ids::looper::displayLargeIcons, 1.0f);

    struct Case { bo::LooperMode mode; int simple, advanced; juce::Colour expected; const char* name; };
    // The two loopers disagree in the last two rows on purpose: "stopped" must ignore the simple
    // looper's 2, and "simple playing" must be green although the advanced looper's 1 would give
    // red.
    const Case cases[] = {
        { bo::advancedLooper, 0, 1, juce::Colour (0xffff0000), "recording" },
        { bo::advancedLooper, 0, 2, juce::Colour (0xff008000), "playing" },
        { bo::advancedLooper, 0, 3, juce::Colour (0xff0000ff), "reversed" },
        { bo::advancedLooper, 2, 0, background, "stopped" },
        { bo::simpleLooper, 2, 1, juce::Colour (0xff008000), "simple playing" },
    };

    // The "looperMode" parameter is never written: the process-wide mode decides.
    testutil::setParam (processor->getParameters(), bo::ids::looper::mode, 0.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The mode changes between rows while the parameter stays at 0, so an overlay that read
        // the parameter would pick the same looper for every row.
        bo::SettingsManager::getInstance().setLooperMode (c.mode);
        panels.simpleState = c.simple;
        panels.advancedState = c.advanced;
        overlay.timerCallback();
        const auto image = testutil::paintOver (overlay, background);
        EXPECT_TRUE (testutil::closeTo (centreOf (image), c.expected));
        testutil::writeSnapshot (image, juce::String ("looper-overlay-") + c.name);
    }

    // Symbols keep their pixel size: the recording circle is 350 across at any window size.
    bo::SettingsManager::getInstance().setLooperMode (bo::advancedLooper);
    panels.advancedState = 1;
    overlay.timerCallback();
    const auto image = testutil::paintOver (overlay, background);
    // A diameter of 350 gives a radius of 175 around x = 700: 170 to the left is still inside the
    // circle, 180 is outside.
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (700 - 170, 290), juce::Colour (0xffff0000)));
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (700 - 180, 290), background));
}

TEST_F (Overlays, TheLooperOverlayRepaintsOnlyOnAChange)
{
    testutil::FakeBottomPanels panels;
    Editor::LooperOverlay overlay;
    overlay.panels = &panels;
    overlay.largeIconsValue = processor->getParameters().getRawParameterValue (bo::ids::looper::displayLargeIcons);

    overlay.timerCallback();
    EXPECT_EQ (overlay.shownState, 0);
    // No looper mode is set in this test; it relies on the reset settings selecting the advanced
    // looper.
    panels.advancedState = 2;
    overlay.timerCallback();
    EXPECT_EQ (overlay.shownState, 2);

    // Without panels or the parameter: stopped, no large icons.
    Editor::LooperOverlay bare;
    bare.timerCallback();
    EXPECT_EQ (bare.shownState, 0);
    EXPECT_FALSE (bare.largeIcons);
}

TEST_F (Overlays, TheCallOutDimmingLeavesACircleAroundTheHoleClear)
{
    Editor::CallOutOverlay overlay;
    overlay.setBounds (0, 0, 400, 300);
    overlay.setVisible (true);
    const auto background = juce::Colours::white;
    // The expected colour is blended the same way as the overlay should blend it: 60 % black over
    // white leaves a grey of about 102.
    const auto dimmed = background.overlaidWith (juce::Colours::black.withAlpha (0.6f));

    // No hole: everything dimmed.
    auto image = testutil::paintOver (overlay, background);
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (200, 150), dimmed));

    // A 60 x 40 knob at (100, 100): a circle of 40 + 20 = 60 around (130, 120) stays clear.
    overlay.hole = { 100, 100, 60, 40 };
    image = testutil::paintOver (overlay, background);
    testutil::writeSnapshot (image, "callout-overlay-hole");
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (130, 120), background));
    // The clear circle has a radius of 30, so 27 to the right of its centre is clear and 33 is
    // dimmed. The pair pins the edge to within a few pixels, clear of its anti-aliasing.
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (130 + 27, 120), background));
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (130 + 33, 120), dimmed));
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (10, 10), dimmed));

    // Its timer hides it once the watched box is gone, and it returns to its home parent.
    juce::Component homeParent, top;
    homeParent.addChildComponent (overlay);
    // Adding it to a second parent takes it out of the first, so the return checked below is a
    // real change of parent.
    top.addAndMakeVisible (overlay);
    overlay.home = &homeParent;
    // A SafePointer becomes null when its component is deleted, so an empty one stands for a
    // call-out box that has closed. The overlay watches the pointer, not the box.
    juce::Component::SafePointer<juce::CallOutBox> noBox;
    overlay.watchedBox = &noBox;
    // Started for real, so that finding it stopped afterwards shows that the callback ended its
    // own timer.
    overlay.startTimerHz (10);
    overlay.timerCallback();
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (overlay.isTimerRunning());
    EXPECT_EQ (overlay.getParentComponent(), &homeParent);
    EXPECT_TRUE (overlay.hole.isEmpty());
    EXPECT_EQ (overlay.watchedBox, nullptr);
    homeParent.removeChildComponent (&overlay);
}

TEST_F (Overlays, TheCallOutOverlayNeverTakesAClick)
{
    Editor::CallOutOverlay overlay;
    // Both start as true, so a false below can only have been written by the call.
    bool self = true, children = true;
    overlay.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST_F (Overlays, TheThemeEditorSpotAnswersOnlyARightDoubleClickWithCtrlAndAlt)
{
    Editor::ThemeEditorSpot spot;
    spot.setSize (16, 16);
    int opened = 0;
    spot.onDoubleClick = [&opened] (const juce::MouseEvent&) { ++opened; };

    using M = juce::ModifierKeys;
    struct Case { int mods; int expected; const char* name; };
    // Each refused row changes or drops part of the one accepted combination, so every condition
    // of the gesture is tested by itself.
    const Case cases[] = {
        { M::rightButtonModifier | M::ctrlModifier | M::altModifier, 1, "right + Ctrl + Alt" },
        { M::leftButtonModifier | M::ctrlModifier | M::altModifier, 0, "left button" },
        { M::rightButtonModifier | M::ctrlModifier, 0, "without Alt" },
        { M::rightButtonModifier | M::altModifier, 0, "without Ctrl" },
        { M::rightButtonModifier, 0, "plain right" },
    };

    for (const auto& c : cases)
    {
        opened = 0;
        spot.mouseDoubleClick (testutil::mouseEvent (spot, { 8.0f, 8.0f }, juce::ModifierKeys (c.mods), 2));
        EXPECT_EQ (opened, c.expected) << c.name;
    }
}

TEST_F (Overlays, TheTunersBackgroundIsDarkAndReportsItsClicks)
{
    Editor::ModalBackground background;
    background.setSize (100, 100);
    juce::Point<int> clicked;
    background.onClick = [&clicked] (juce::Point<int> p) { clicked = p; };

    const auto image = testutil::paintOver (background, juce::Colours::white);
    // 85 % black over white leaves a grey of about 38.
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (50, 50), juce::Colours::white.overlaidWith (juce::Colours::black.withAlpha (0.85f))));

    background.mouseDown (testutil::mouseEvent (background, { 12.0f, 34.0f }));
    EXPECT_EQ (clicked, juce::Point<int> (12, 34));
}

//==================================================================================================
namespace
{
/** Overlays over a plain 1400 x 930 window with a content of the same size, as the editor has. */
class OverlaysOfAWindow : public Overlays
{
protected:
    // The members are built before this body runs, so the overlays are created over a window that
    // still has no size. They must read its bounds when they show or lay something out, not in
    // their constructor.
    OverlaysOfAWindow()
    {
        window.setSize (1400, 930);
        // The content is the window's only lasting child; the child counts of 1 in the tests below
        // mean that no tuner background is left behind.
        window.addAndMakeVisible (content);
        content.setSize (1400, 930);
    }

    boCustomLookAndFeel lookAndFeel;
    juce::Component window, content;
    // Declared last and so destroyed first, while the window, content and look and feel it refers
    // to still exist.
    bo::gui::EditorOverlays overlays { window, content, lookAndFeel, *processor };
};
} // namespace

TEST_F (OverlaysOfAWindow, TheTunerModalCoversTheWindowAndAClickOnItClosesItAfterTheClick)
{
    int hidden = 0;
    overlays.onTunerHidden = [&hidden] { ++hidden; };
    // Both the parameter and the processor's own switch are turned on, so that hiding the modal is
    // seen to clear each of them.
    testutil::setParam (processor->getParameters(), bo::ids::tunerEnabled, 1.0f);
    processor->setTunerEnabled (true);

    struct Case { float scale; juce::Rectangle<int> tuner; };
    // The tuner is 600 x 400 times the scale, centred in the window. At 0.75 it is 450 x 300, at x
    // = (1400 - 450) / 2 = 475 and y = (930 - 300) / 2 = 315.
    const Case cases[] = { { 1.0f, { 400, 265, 600, 400 } }, { 0.75f, { 475, 315, 450, 300 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        lookAndFeel.uiScale = c.scale;
        // On the second pass the modal is still open from the first, so showing it again must lay
        // it out at the new scale.
        overlays.showTunerModal();
        ASSERT_TRUE (overlays.isTunerModalOpen());
        EXPECT_EQ (overlays.tunerBackground->getParentComponent(), &window) << "over the window, not in its content";
        EXPECT_EQ (overlays.tunerBackground->getBounds(), window.getLocalBounds());
        EXPECT_EQ (overlays.tunerComponent->getBounds(), c.tuner);
    }

    // The window grows: the modal follows when laid out again.
    window.setSize (2100, 1395);
    lookAndFeel.uiScale = 1.5f;
    overlays.layoutTunerModal();
    EXPECT_EQ (overlays.tunerBackground->getBounds(), window.getLocalBounds());
    // 900 x 600 centred in 2100 x 1395: y = 795 / 2 truncates to 397.
    EXPECT_EQ (overlays.tunerComponent->getBounds(), juce::Rectangle<int> (600, 397, 900, 600));

    auto* tuner = overlays.tunerComponent.get();
    // Hiding destroys the background, and this handler runs inside that very component, so the
    // close has to wait for a later message.
    overlays.tunerBackground->mouseDown (testutil::mouseEvent (*overlays.tunerBackground, { 5.0f, 5.0f }));
    EXPECT_TRUE (overlays.isTunerModalOpen()) << "closed after the click, not inside it";
    ASSERT_TRUE (testutil::runMessageLoopUntil ([this] { return ! overlays.isTunerModalOpen(); }, 1000));
    EXPECT_EQ (hidden, 1);
    EXPECT_EQ (overlays.tunerBackground, nullptr);
    EXPECT_EQ (window.getNumChildComponents(), 1) << "the background has left the window";
    EXPECT_FALSE (processor->isTunerEnabled());
    EXPECT_FLOAT_EQ (processor->getParameters().getRawParameterValue (bo::ids::tunerEnabled)->load(), 0.0f);
    EXPECT_EQ (overlays.tunerComponent.get(), tuner) << "the tuner display is kept for the next showing";

    // A click whose close runs after the overlays are gone (the editor closed) does nothing.
    auto gone = std::make_unique<bo::gui::EditorOverlays> (window, content, lookAndFeel, *processor);
    gone->onTunerHidden = [&hidden] { ++hidden; };
    gone->showTunerModal();
    // The click only posts the close; the overlays are then destroyed before the message loop can
    // run it. The posted step must notice that, or it would work on a deleted object.
    gone->tunerBackground->onClick ({ 1, 1 });
    gone.reset();
    testutil::runMessageLoopFor (20);
    // Still 1 from the first part: neither the late close nor the destruction has called the
    // second callback.
    EXPECT_EQ (hidden, 1);
    EXPECT_EQ (window.getNumChildComponents(), 1);
}

TEST_F (OverlaysOfAWindow, TheLooperOverlayLiesOverTheTabAreaAndTheDimmingOverTheContent)
{
    testutil::FakeBottomPanels panels;
    // Creates the looper overlay and starts its timer, whereas the dimming is only added, hidden
    // until a call-out needs it.
    overlays.addToContent (&panels);
    ASSERT_NE (overlays.looperOverlay, nullptr);
    EXPECT_EQ (overlays.looperOverlay->getParentComponent(), &content);
    EXPECT_TRUE (overlays.looperOverlay->isTimerRunning());
    EXPECT_EQ (overlays.callOutOverlay.getParentComponent(), &content);
    EXPECT_FALSE (overlays.callOutOverlay.isVisible());

    // Only the looper overlay takes the rectangle passed in; the dimming covers the whole content
    // whatever the tab area is.
    overlays.layOut ({ 0, 100, 1400, 580 });
    EXPECT_EQ (overlays.looperOverlay->getBounds(), juce::Rectangle<int> (0, 100, 1400, 580));
    EXPECT_EQ (overlays.callOutOverlay.getBounds(), content.getLocalBounds());

    // It reads the panels' looper and the large-icons parameter it was given.
    testutil::setParam (processor->getParameters(), bo::ids::looper::displayLargeIcons, 1.0f);
    bo::SettingsManager::getInstance().setLooperMode (bo::simpleLooper);
    // The advanced looper stays at 0, so a shown state of 2 can only come from the simple one.
    panels.simpleState = 2;
    overlays.looperOverlay->timerCallback();
    EXPECT_TRUE (overlays.looperOverlay->largeIcons);
    EXPECT_EQ (overlays.looperOverlay->shownState, 2);
}

TEST_F (OverlaysOfAWindow, ClosingTakesEveryOverlayDownAndForgetsTheLookAndFeel)
{
    testutil::FakeBottomPanels panels;
    overlays.addToContent (&panels);
    // Set explicitly so that the last check has something to undo: a component must not keep a
    // look and feel that is about to be destroyed.
    overlays.callOutOverlay.setLookAndFeel (&lookAndFeel);
    overlays.showTunerModal();

    // The timer is checked between the two calls because close() destroys the looper overlay.
    overlays.stopTimers();
    EXPECT_FALSE (overlays.looperOverlay->isTimerRunning());
    overlays.close();
    EXPECT_EQ (overlays.looperOverlay, nullptr);
    EXPECT_EQ (overlays.tunerComponent, nullptr);
    EXPECT_EQ (overlays.tunerBackground, nullptr);
    EXPECT_EQ (window.getNumChildComponents(), 1);
    EXPECT_FALSE (overlays.callOutOverlay.isVisible());
    // Without a look and feel of its own a component uses its parents' or the default one, so only
    // a leftover setting could return this object.
    EXPECT_NE (&overlays.callOutOverlay.getLookAndFeel(), static_cast<juce::LookAndFeel*> (&lookAndFeel));

    // Closing twice (the editor closes them, then they are destroyed) is harmless.
    overlays.close();
}
