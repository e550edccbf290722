/*
 * Checks the colour picker in two settings: overlays built by hand from made-up images, and
 * overlays opened by launch on an X11 desktop. A picked colour comes back through the callback
 * into the fixture's results vector. A press or Escape makes the overlay delete itself, so the
 * tests follow it through a SafePointer, which turns null at that moment, and must not use the raw
 * pointer afterwards.
 */
#include "GuiTestFixture.h"
#include "X11TestDisplay.h"

#include "gui/art/ScreenColourPicker.h"

#include <optional>
#include <vector>

using bo::gui::ColorPickerOverlay;

namespace
{

/** A 40 x 30 frozen copy of a desktop area at (100, 50): a gradient with one known pixel. */
juce::Image syntheticCapture()
{
    juce::Image image (juce::Image::ARGB, 40, 30, true);

    // The largest values are 39 * 6 = 234 and 29 * 8 = 232, so neither channel wraps at 256 and no
    // two positions share a colour. A lookup one pixel off therefore gives a different result.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 6), (juce::uint8) (y * 8), (juce::uint8) 200));

    image.setPixelAt (3, 4, juce::Colour (0xff123456));
    return image;
}

// The size must match the image's 40 x 30: a screen point less (100, 50) is then the pixel to
// read.
const juce::Rectangle<int> capturedArea { 100, 50, 40, 30 };

class ScreenColourPicker : public testutil::GuiTest
{
protected:
    /** A heap overlay as launch makes it (it deletes itself), recording its results. */
    ColorPickerOverlay* makeOverlay (juce::Image image = syntheticCapture())
    {
        auto* overlay = new ColorPickerOverlay (std::move (image), capturedArea,
                                                [this] (juce::Colour c) { results.push_back (c); });
        overlay->setBounds (capturedArea);
        watched = overlay;
        return overlay;
    }

    std::vector<juce::Colour> results;
    juce::Component::SafePointer<juce::Component> watched;
};

} // namespace

TEST_F (ScreenColourPicker, ColourComesFromTheFrozenCopy)
{
    auto* overlay = makeOverlay();

    // 103 - 100 = 3 and 54 - 50 = 4, the marked pixel; the next line reads the last one, (39, 29).
    EXPECT_EQ (overlay->colourAt ({ 103, 54 }), juce::Colour (0xff123456));
    EXPECT_EQ (overlay->colourAt ({ 100 + 39, 50 + 29 }), juce::Colour ((juce::uint8) 234, (juce::uint8) 232, (juce::uint8) 200));

    // The edges are half open: 99 is one column left of the area, 140 = 100 + 40 the first column
    // right of it and 80 = 50 + 30 the first row below.
    for (auto outside : { juce::Point<int> (99, 60), juce::Point<int> (140, 60), juce::Point<int> (120, 80), juce::Point<int> (-5, -5) })
        EXPECT_EQ (overlay->colourAt (outside), juce::Colour (0xff808080)) << outside.toString();

    // Neither a press nor Escape has ended this overlay, so the test has to delete it.
    delete overlay;

    auto* empty = makeOverlay (juce::Image());
    EXPECT_EQ (empty->colourAt ({ 103, 54 }), juce::Colour (0xff808080)) << "no copy: grey everywhere";
    delete empty;
}

TEST_F (ScreenColourPicker, PreviewMovesAwayFromTheEdges)
{
    const juce::Rectangle<int> overlay (0, 0, 1280, 720);

    struct Case { juce::Point<int> mouse, preview; };
    // Normally the box sits 25 right of and below the mouse, and each axis flips on its own. At x
    // = 1196 it would end at 1196 + 25 + 60 = 1281, so it goes to 1196 - 85 = 1111; at y = 611 it
    // would end at 721, so it goes to 611 - 85 = 526.
    const Case cases[] {
        { { 100, 100 }, { 125, 125 } },
        { { 1195, 100 }, { 1220, 125 } },  // 1220 + 60 = 1280 still fits
        { { 1196, 100 }, { 1111, 125 } },
        { { 100, 610 }, { 125, 635 } },    // 635 + 85 = 720 still fits
        { { 100, 611 }, { 125, 526 } },
        { { 1279, 719 }, { 1194, 634 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ColorPickerOverlay::previewPosition (c.mouse, overlay), c.preview) << c.mouse.toString();
}

TEST_F (ScreenColourPicker, PressGivesOneResultAndEscapeNone)
{
    for (auto mods : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier,
                       juce::ModifierKeys::middleButtonModifier })
    {
        results.clear();
        auto* overlay = makeOverlay();
        overlay->mouseDown (testutil::mouseEvent (*overlay, { 3.0f, 4.0f }, juce::ModifierKeys (mods)));

        ASSERT_EQ (results.size(), 1u);
        EXPECT_EQ (results[0], juce::Colour (0xff123456));
        EXPECT_EQ (watched.getComponent(), nullptr) << "the overlay ends after a press";
    }

    results.clear();
    auto* overlay = makeOverlay();
    // An unhandled key returns false and leaves the overlay alive, so the pointer may still be
    // used for Escape.
    EXPECT_FALSE (overlay->keyPressed (juce::KeyPress ('a')));
    EXPECT_NE (watched.getComponent(), nullptr) << "other keys are not handled";
    EXPECT_TRUE (overlay->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (watched.getComponent(), nullptr);
    EXPECT_TRUE (results.empty()) << "Escape gives no result";
}

TEST_F (ScreenColourPicker, MarksAndPreview)
{
    // A copy large enough for the preview box to sit below and right of the mouse.
    juce::Image big (juce::Image::ARGB, 200, 200, true);
    {
        juce::Graphics g (big);
        g.setGradientFill (juce::ColourGradient (juce::Colours::darkcyan, 0, 0, juce::Colours::orange, 200, 200, false));
        g.fillAll();
        g.setColour (juce::Colour (0xff123456));
        g.fillRect (30, 30, 12, 12);
    }

    // This overlay is on the stack, so it must get no press or Escape here: either would make it
    // delete itself.
    ColorPickerOverlay overlay (big, { 0, 0, 200, 200 }, {});
    overlay.setBounds (0, 0, 200, 200);

    juce::Image image (juce::Image::ARGB, 200, 200, true);
    {
        juce::Graphics g (image);
        g.drawImageAt (big, 0, 0);
        overlay.paintMarks (g, { 36, 36 });
    }
    testutil::writeSnapshot (image, "screen-colour-picker");

    // With the mouse at (36, 36), inside the square, the box starts at (61, 61), and x = 91 is the
    // middle of its 60-pixel width. The tolerance of 0 asks for the exact colour.
    EXPECT_TRUE (testutil::closeTo (image.getPixelAt (36 + 25 + 30, 36 + 25 + 30), juce::Colour (0xff123456), 0)) << "preview colour";
    EXPECT_EQ (image.getPixelAt (36 + 25 - 2, 36 + 25 + 70), juce::Colours::white) << "preview frame";
    // The square ends at x = 41, so at x = 48 the copy holds the coloured gradient. Equal channels
    // therefore come from the crosshair, not from the copy.
    const auto cross = image.getPixelAt (36 + 12, 36);
    EXPECT_TRUE (cross.getRed() == cross.getGreen() && cross.getGreen() == cross.getBlue()) << "crosshair in black on white";
}

TEST_F (ScreenColourPicker, WithoutADisplayNothingOpens)
{
    const int before = juce::Desktop::getInstance().getNumComponents();
    ColorPickerOverlay::launch ([this] (juce::Colour c) { results.push_back (c); });
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), before);
    EXPECT_TRUE (results.empty());
    EXPECT_FALSE (bo::gui::captureScreenArea ({ 0, 0, 0, 0 }).isValid());
}

//==================================================================================================
namespace
{
class ScreenColourPickerDesktop : public testutil::DesktopTest
{
protected:
    static ColorPickerOverlay* findOverlay()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* overlay = dynamic_cast<ColorPickerOverlay*> (desktop.getComponent (i)))
                return overlay;

        return nullptr;
    }

    std::vector<juce::Colour> results;
};
} // namespace

TEST_F (ScreenColourPickerDesktop, CapturesTheRootWindowAndPicksFromIt)
{
    ASSERT_TRUE (testutil::fillX11RootWindow (0x2a7f3c));

    // A capture that reaches past the screen keeps what lies on it.
    const auto capture = bo::gui::captureScreenArea ({ 1270, 700, 20, 30 });
    ASSERT_TRUE (capture.isValid());
    // Pixel (5, 5) is screen point (1275, 705) and (15, 25) is (1285, 725), so the test needs a
    // screen that holds the first and not the second.
    EXPECT_EQ (capture.getPixelAt (5, 5), juce::Colour (0xff2a7f3c));
    EXPECT_EQ (capture.getPixelAt (15, 25).getAlpha(), 0) << "off the screen stays empty";

    ColorPickerOverlay::launch ([this] (juce::Colour c) { results.push_back (c); });
    auto* overlay = findOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getScreenBounds(), juce::Desktop::getInstance().getDisplays().getTotalBounds (true));
    testutil::runMessageLoopFor (100);

    // The screen changes after the capture: the pick still sees the frozen copy.
    ASSERT_TRUE (testutil::fillX11RootWindow (0x000000));
    // Taken before the press, because the raw pointer dangles after it.
    juce::Component::SafePointer<juce::Component> watched (overlay);
    overlay->mouseDown (testutil::mouseEvent (*overlay, { 640.0f, 300.0f }));
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0], juce::Colour (0xff2a7f3c));
    EXPECT_EQ (watched.getComponent(), nullptr);
    EXPECT_EQ (findOverlay(), nullptr);

    // Escape, pressed on the keyboard, ends a pick without a result: the overlay has the focus.
    ColorPickerOverlay::launch ([this] (juce::Colour c) { results.push_back (c); });
    ASSERT_NE (findOverlay(), nullptr);
    // The focus arrives through the message loop, and the key press below would miss the overlay
    // without it. The overlay is looked up again on every turn rather than held by pointer.
    EXPECT_TRUE (testutil::runMessageLoopUntil ([] { auto* o = findOverlay(); return o != nullptr && o->hasKeyboardFocus (true); }));
    ASSERT_TRUE (testutil::pressX11EscapeKey());
    EXPECT_TRUE (testutil::runMessageLoopUntil ([] { return findOverlay() == nullptr; }));
    EXPECT_EQ (results.size(), 1u);
}
