#include "HostedPlugin.h"

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "X11Input.h"   // after gtest: Xlib's macros clash with it

#include <cstdlib>

// The plug-in's editor opened by a host through the framework's VST3 hosting, on a 1280 x 720
// virtual screen (ctest runs this under xvfb-run): the same editor as the standalone program, at
// three quarters of its design size. The screen is saved as a picture.

namespace
{
    /** The whole screen as an image, read from the X server. */
    juce::Image grabScreen()
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return {};

        const auto root = DefaultRootWindow (display);
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, root, &attributes);
        auto* xImage = XGetImage (display, root, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height,
                                  AllPlanes, ZPixmap);
        juce::Image image;

        if (xImage != nullptr)
        {
            image = juce::Image (juce::Image::RGB, attributes.width, attributes.height, false);

            for (int y = 0; y < attributes.height; ++y)
                for (int x = 0; x < attributes.width; ++x)
                    image.setPixelAt (x, y, juce::Colour ((juce::uint32) XGetPixel (xImage, x, y) | 0xff000000u));

            XDestroyImage (xImage);
        }

        XCloseDisplay (display);
        return image;
    }

    /** Writes the picture as a PNG file of that name into the host tests' output folder. */
    bool savePicture (const juce::Image& image, const char* name)
    {
        const auto file = juce::File (VELLICOR_HOST_OUTPUT_DIR).getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        return image.isValid() && out.openedOk() && png.writeImageToStream (image, out);
    }
}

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

    editor->addToDesktop (0);
    editor->setTopLeftPosition (0, 0);
    editor->setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
    EXPECT_EQ (editor->getWidth(), 1050) << "the plug-in keeps the size it asked for";
    EXPECT_EQ (editor->getHeight(), 697);

    const auto shot = grabScreen();
    ASSERT_TRUE (shot.isValid());
    ASSERT_TRUE (savePicture (shot, "vst3-editor-1280x720.png"));

    // The editor paints its theme background (light grey) inside its area, not outside it.
    const auto inside = shot.getPixelAt (1040, 300);
    const auto outside = shot.getPixelAt (1100, 300);
    EXPECT_EQ (inside, juce::Colour (0xffdedede)) << inside.toDisplayString (true);
    EXPECT_NE (outside, juce::Colour (0xffdedede));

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
    const auto bright = testutil::x11::brightnessAt ((int) spot.x, (int) spot.y);
    ASSERT_GT (bright, 150) << "the header's background";
    const auto dimmed = [&] { return testutil::x11::brightnessAt ((int) spot.x, (int) spot.y) * 10 < bright * 7; };

    ASSERT_TRUE (testutil::x11::click ((int) knob.x, (int) knob.y, true));
    ASSERT_TRUE (testutil::x11::turnUntil (loop, dimmed, 3000)) << "Ctrl + click on the knob opened no modulation editor";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2000);
    EXPECT_TRUE (dimmed()) << "the modulation editor closed by itself within two seconds";

    EXPECT_TRUE (savePicture (grabScreen(), "vst3-modulation-editor-1280x720.png"));

    ASSERT_TRUE (testutil::x11::pressEscape());
    EXPECT_TRUE (testutil::x11::turnUntil (loop, [&] { return ! dimmed(); }, 2000)) << "Escape did not close the modulation editor";

    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}
