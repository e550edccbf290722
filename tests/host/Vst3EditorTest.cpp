#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Xlib's macros last: they clash with the test framework's names.
#include "X11Input.h"
#include "X11Screen.h"

// The plug-in's editor opened by a host through the framework's VST3 hosting, on a 1280 x 720
// virtual screen (ctest runs this under xvfb-run): the same editor as the standalone program, at
// three quarters of its design size. The screen is saved as a picture.

TEST (Vst3EditorDesktop, AHostShowsTheEditorAtThreeQuartersOnA1280By720Screen)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (ctest runs this under xvfb-run)";

    const auto* screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (screen, nullptr);
    ASSERT_EQ (screen->totalArea, juce::Rectangle<int> (0, 0, 1280, 720)) << "ctest runs this on a 1280 x 720 virtual screen";

    hosttest::HostedPlugin hosted;
    ASSERT_NE (hosted.instance, nullptr);
    ASSERT_TRUE (hosted.instance->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (hosted.instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1050);
    EXPECT_EQ (editor->getHeight(), 697);

    // The pointer away from the editor: no tooltip may cover the points read below.
    ASSERT_TRUE (testutil::x11::move (1270, 710));
    const auto loop = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); };
    editor->addToDesktop (0);
    editor->setTopLeftPosition (0, 0);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
    EXPECT_EQ (editor->getWidth(), 1050) << "the plug-in keeps the size it asked for";
    EXPECT_EQ (editor->getHeight(), 697);

    // The editor paints its theme background (light grey) inside its area, not outside it. The
    // points lie beside the limiter, in the bottom section, where neither a control nor the
    // background art ever draws. The first paint reaches the screen in its own time on a busy
    // machine: the screen is read once it has.
    const juce::Point<int> inside (1040, 560), outside (1100, 560);
    const juce::Colour background (0xffdedede);
    const auto painted = [&] { return testutil::x11::colourAt (inside.x, inside.y) == background.getARGB(); };
    EXPECT_TRUE (testutil::x11::turnUntil (loop, painted, 10000))
        << "the editor's background never reached the screen inside its area";

    const auto shot = hosttest::grabScreen();
    ASSERT_TRUE (shot.isValid());
    ASSERT_TRUE (hosttest::saveScreen ("vst3-editor-1280x720.png"));
    EXPECT_EQ (shot.getPixelAt (inside.x, inside.y), background) << shot.getPixelAt (inside.x, inside.y).toDisplayString (true);
    EXPECT_NE (shot.getPixelAt (outside.x, outside.y), background);

    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

TEST (Vst3EditorDesktop, CtrlClickOnAKnobOpensTheModulationEditorUntilEscape)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (ctest runs this under xvfb-run)";

    hosttest::HostedPlugin hosted;
    ASSERT_NE (hosted.instance, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (hosted.instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setTopLeftPosition (0, 0);
    editor->setVisible (true);
    const auto loop = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); };
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);

    // The pre compressor's threshold knob at (191, 320) of the 1400 x 930 design, and a spot of the
    // header far from it and its box: the editor dims itself exactly while a call-out box is open.
    const auto s = (float) editor->getWidth() / 1400.0f;
    const auto knob = juce::Point<float> (191.0f, 320.0f) * s;
    const auto spot = juce::Point<float> (860.0f, 45.0f) * s;
    const auto bright = testutil::x11::brightnessOnceAbove (loop, (int) spot.x, (int) spot.y, 150, 10000);
    ASSERT_GT (bright, 150) << "the header's background";
    const auto dimmed = [&] { return testutil::x11::brightnessAt ((int) spot.x, (int) spot.y) * 10 < bright * 7; };

    ASSERT_TRUE (testutil::x11::click ((int) knob.x, (int) knob.y, true));
    ASSERT_TRUE (testutil::x11::turnUntil (loop, dimmed, 3000)) << "Ctrl + click on the knob opened no modulation editor";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2000);
    EXPECT_TRUE (dimmed()) << "the modulation editor closed by itself within two seconds";

    EXPECT_TRUE (hosttest::saveScreen ("vst3-modulation-editor-1280x720.png"));

    ASSERT_TRUE (testutil::x11::pressEscape());
    EXPECT_TRUE (testutil::x11::turnUntil (loop, [&] { return ! dimmed(); }, 2000)) << "Escape did not close the modulation editor";

    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

// Under a window manager (ctest runs this suite with openbox on a 1280 x 720 screen): a host puts
// the editor into a window of its own with a native title bar, placed so that at the editor's first
// size the window's bottom, with its frame, would pass the screen's edge. Once shown, the editor
// finds its place and the frame and shrinks, through the host's resize, until the whole window fits
// the screen; it never moves the host's window.
TEST (FramedHostDesktop, TheVst3EditorShrinksUntilTheHostWindowFitsTheScreen)
{
    if (std::getenv ("DISPLAY") == nullptr || ! hosttest::windowManagerRunning())
        GTEST_SKIP() << "needs a display with a window manager (ctest runs this under openbox)";

    const juce::Rectangle<int> screen (0, 0, 1280, 720);
    ASSERT_EQ (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea, screen);

    hosttest::HostedPlugin hosted;
    ASSERT_NE (hosted.instance, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (hosted.instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    const auto firstWidth = editor->getWidth();
    EXPECT_EQ (firstWidth, 1050);

    juce::DocumentWindow window ("Host", juce::Colours::darkgrey, juce::DocumentWindow::closeButton, true);
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (editor.get(), true);
    window.setTopLeftPosition (100, 40);
    window.setVisible (true);

    const auto framed = [&window] { return hosttest::screenRectOf ((unsigned long) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle(), true); };
    juce::Rectangle<int> placed;

    for (int i = 0; i < 60 && ! (screen.contains (framed()) && framed() == placed); ++i)
    {
        placed = framed();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (2500);
    const auto outer = framed();
    EXPECT_TRUE (screen.contains (outer)) << "the host window with its frame at " << outer.toString() << " leaves the screen";
    EXPECT_TRUE (screen.contains (editor->getScreenBounds())) << "the editor at " << editor->getScreenBounds().toString();
    EXPECT_LT (editor->getWidth(), firstWidth) << "the editor kept its first size";
    EXPECT_NEAR ((double) editor->getHeight(), editor->getWidth() * 930.0 / 1400.0, 1.0) << "the design's aspect ratio";
    // A first opening keeps to the first scale's steps of 5 %: the largest that fits.
    const auto n = editor->getWidth() * 100 / 1400;
    EXPECT_EQ (editor->getWidth(), 14 * n) << "one of the first scale's steps";
    EXPECT_GT (outer.getBottom() - editor->getHeight() + (930 * (n + 5)) / 100, screen.getBottom()) << "the next step would fit";
    EXPECT_TRUE (hosttest::saveScreen ("vst3-editor-framed-1280x720.png"));

    window.clearContentComponent();
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}
