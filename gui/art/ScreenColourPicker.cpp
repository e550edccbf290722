/*
 * Lets the user take a colour from anywhere on the desktop by laying a window with a still picture
 * over it. Launching copies the screen before the window exists, so the window is not in its own
 * picture. A timer then keeps the marks at the mouse, and a press reads its colour from that same
 * picture. A press and Escape both end in one method that deletes the window.
 */
#include "gui/art/ScreenColourPicker.h"

#include "gui/art/X11ScreenCapture.h"
#include "gui/FixedColours.h"

#include <vector>

namespace bo::gui
{

std::function<void (ColorPickerOverlay::Callback)> launchScreenColourPicker = [] (ColorPickerOverlay::Callback callback)
{
    ColorPickerOverlay::launch (std::move (callback));
};

juce::Image captureScreenArea (juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return {};

    // Zero is transparent black, so a pixel the capture leaves unwritten stays transparent in the
    // image.
    std::vector<std::uint32_t> pixels ((size_t) area.getWidth() * (size_t) area.getHeight(), 0u);

    if (! captureX11Screen (area.getX(), area.getY(), area.getWidth(), area.getHeight(), pixels.data()))
        return {};

    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            data.setPixelColour (x, y, juce::Colour (pixels[(size_t) y * (size_t) area.getWidth() + (size_t) x]));

    return image;
}

//==================================================================================================
void ColorPickerOverlay::launch (Callback callback)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    if (displays.displays.isEmpty())
        return;

    const auto area = displays.getTotalBounds (true);
    auto* overlay = new ColorPickerOverlay (captureScreenArea (area), area, std::move (callback));
    overlay->setBounds (area);

    overlay->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    overlay->setAlwaysOnTop (true);
    overlay->setVisible (true);
    overlay->grabKeyboardFocus();
}

ColorPickerOverlay::ColorPickerOverlay (juce::Image capturedImage, juce::Rectangle<int> capturedArea, Callback resultCallback)
    : image (std::move (capturedImage)), area (capturedArea), callback (std::move (resultCallback))
{
    // The frozen copy is drawn as the background: without a compositing window manager a
    // transparent window shows black instead of the desktop behind it.
    setOpaque (image.isValid() && image.getBounds() == area.withZeroOrigin());
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    startTimer (30);
}

ColorPickerOverlay::~ColorPickerOverlay()
{
    stopTimer();
}

juce::Colour ColorPickerOverlay::colourAt (juce::Point<int> desktopPoint) const
{
    // The picture starts at (0, 0) but the desktop area may not: with an area at (-1920, 0),
    // desktop point (-1900, 10) is pixel (20, 10).
    const auto p = desktopPoint - area.getPosition();

    if (image.isValid() && image.getBounds().contains (p))
        return image.getPixelAt (p.x, p.y);

    return colours::offScreen();
}

// 85 is the 60 px box plus the 25 px gap. In an overlay 1920 wide with the mouse at x 1850, 1875 +
// 60 passes 1920, so the box goes to 1765. The height test uses 85 because the text strip hangs 24
// px below the box.
juce::Point<int> ColorPickerOverlay::previewPosition (juce::Point<int> mouse, juce::Rectangle<int> overlayBounds)
{
    juce::Point<int> p (mouse.x + 25, mouse.y + 25);

    if (p.x + 60 > overlayBounds.getWidth())
        p.x = mouse.x - 85;

    if (p.y + 85 > overlayBounds.getHeight())
        p.y = mouse.y - 85;

    return p;
}

void ColorPickerOverlay::paint (juce::Graphics& g)
{
    g.fillAll (colours::none());

    if (image.isValid())
        g.drawImageAt (image, 0, 0);

    paintMarks (g, getMouseXYRelative());
}

void ColorPickerOverlay::paintMarks (juce::Graphics& g, juce::Point<int> m) const
{
    const auto colour = colourAt (localPointToGlobal (m));
    const auto mx = (float) m.x, my = (float) m.y;

    // The wider light line goes first, so it shows as an edge around the dark one and the cross
    // stands out on bright and dark pictures.
    for (auto [shade, thickness] : { std::pair { colours::pickerLight(), 2.0f }, std::pair { colours::pickerDark(), 1.0f } })
    {
        g.setColour (shade);
        g.drawLine (mx - 15.0f, my, mx + 15.0f, my, thickness);
        g.drawLine (mx, my - 15.0f, mx, my + 15.0f, thickness);
    }

    for (auto [shade, thickness] : { std::pair { colours::pickerLight(), 2.0f }, std::pair { colours::pickerDark(), 1.0f } })
    {
        g.setColour (shade);
        g.drawEllipse (mx - 10.0f, my - 10.0f, 20.0f, 20.0f, thickness);
    }

    const auto p = previewPosition (m, getLocalBounds());
    g.setColour (colours::pickerLight());
    // A 2 px frame around 60 x 84: the 60 px swatch and the 24 px text strip.
    g.fillRect (p.x - 2, p.y - 2, 64, 88);
    g.setColour (colour);
    g.fillRect (p.x, p.y, 60, 60);
    g.setColour (colours::pickerDark());
    g.setFont (12.0f);
    g.drawText (colour.toDisplayString (false), p.x, p.y + 60, 60, 24, juce::Justification::centred, true);
}

// No mouse-move handler asks for repaints, so these ticks are what makes the marks follow the
// mouse.
void ColorPickerOverlay::timerCallback()
{
    repaint();
}

void ColorPickerOverlay::mouseDown (const juce::MouseEvent& e)
{
    const auto colour = colourAt (e.getScreenPosition());

    // Must come before finish, which destroys the callback together with the overlay.
    if (callback)
        callback (colour);

    finish();
}

bool ColorPickerOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    finish();
    return true;
}

// Needs an overlay made with new, as launch does. Callers must not touch a member afterwards.
void ColorPickerOverlay::finish()
{
    removeFromDesktop();
    delete this;
}

} // namespace bo::gui
