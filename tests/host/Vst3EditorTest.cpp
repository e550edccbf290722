#include "HostedPlugin.h"

#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
    const auto file = juce::File (VELLICOR_HOST_OUTPUT_DIR).getChildFile ("vst3-editor-1280x720.png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        ASSERT_TRUE (out.openedOk() && png.writeImageToStream (shot, out));
    }

    // The editor paints its theme background (light grey) inside its area, not outside it.
    const auto inside = shot.getPixelAt (1040, 300);
    const auto outside = shot.getPixelAt (1100, 300);
    EXPECT_EQ (inside, juce::Colour (0xffdedede)) << inside.toDisplayString (true);
    EXPECT_NE (outside, juce::Colour (0xffdedede));

    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}
