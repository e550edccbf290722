/*
 * Draws SVG icons in chosen colours, for a button and for mouse cursors. For the button, setSvg
 * parses the text into icon, lookAndFeelChanged supplies the colours, and paintButton draws a
 * recoloured copy that it rebuilds when the wanted colour changes. The cursor functions share no
 * state with the button: createSvgCursor calls renderSvgCursorImage, which measures the SVG, draws
 * it on a square, rescales it and may add an outline. An SVG that cannot be used comes back as a
 * null image, which createSvgCursor turns into the crosshair.
 */
#include "gui/SvgIconButton.h"

#include "gui/boCustomLookAndFeel.h"
#include "gui/FixedColours.h"

#include <cmath>

namespace bo::gui
{

SvgIconButton::SvgIconButton() : juce::Button (juce::String())
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setSize (20, 20);
}

SvgIconButton::~SvgIconButton() = default;

void SvgIconButton::setSvg (const juce::String& svgText)
{
    const auto xml = juce::parseXML (svgText);

    if (xml == nullptr)
        return;

    // XML that is not an SVG document yields null here, after which hasIcon is false and
    // paintButton draws nothing.
    icon = juce::Drawable::createFromSVG (*xml);
    // The cache check in paintButton compares colours alone, so without this reset the old icon
    // would stay on show until its colour changed.
    colouredIcon.reset();
    repaint();
}

void SvgIconButton::lookAndFeelChanged()
{
    juce::Button::lookAndFeelChanged();

    // Under any other look and feel the three colours keep the values they have.
    if (auto* lnf = dynamic_cast<boCustomLookAndFeel*> (&getLookAndFeel()))
    {
        normalColour = lnf->textColour;
        hoverColour = lnf->randomizableColour;
        toggledColour = lnf->fillColour;
        repaint();
    }
}

void SvgIconButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    if (icon == nullptr)
        return;

    const auto toggled = getToggleState();
    // With flipWhenToggled the rotation shows the toggled state, so the colour follows the mouse
    // alone.
    const auto colour = (toggled && ! flipWhenToggled) ? toggledColour
                                                       : ((isHighlighted || isDown) ? hoverColour : normalColour);

    if (colouredIcon == nullptr || colouredIconColour != colour)
    {
        // Start from the untouched icon: replaceColour looks for the original inks, which a copy
        // that was already recoloured may no longer contain.
        colouredIcon = icon->createCopy();
        colouredIcon->replaceColour (colours::iconInk(), colour);
        colouredIcon->replaceColour (colours::iconInkDarkBlue(), colour);
        colouredIconColour = colour;
    }

    const auto bounds = getLocalBounds().toFloat();
    juce::Graphics::ScopedSaveState saved (g);

    if (toggled && flipWhenToggled)
        g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi, bounds.getCentreX(), bounds.getCentreY()));

    colouredIcon->drawWithin (g, bounds, juce::RectanglePlacement::centred, 1.0f);
}

//==================================================================================================

namespace
{
/** Width and height from "viewBox" (its third and fourth numbers, both positive), else from the
    "width" and "height" attributes. */
juce::Point<double> svgSizeOf (const juce::XmlElement& svg)
{
    // Spaces and commas both separate, so "0, 0, 24 16" also gives empty tokens; they must go
    // before the third and fourth numbers, 24 and 16, are picked by position.
    auto numbers = juce::StringArray::fromTokens (svg.getStringAttribute ("viewBox"), " ,", "");
    numbers.removeEmptyStrings();

    if (numbers.size() >= 4)
    {
        const auto w = numbers[2].getDoubleValue(), h = numbers[3].getDoubleValue();

        if (w > 0.0 && h > 0.0)
            return { w, h };
    }

    return { svg.getStringAttribute ("width", "0").getDoubleValue(), svg.getStringAttribute ("height", "0").getDoubleValue() };
}

/** Sets every pixel that is not opaque but touches an opaque one (above, below, left or right) to
    the outline colour; "opaque" means alpha above 20, judged on the picture before any change. */
juce::Image withOutline (const juce::Image& source, juce::Colour outlineColour)
{
    const auto w = source.getWidth(), h = source.getHeight();
    const auto opaque = [&] (int x, int y)
    {
        // The bounds are tested before the pixel is read, so neighbours beyond the edge count as
        // not opaque.
        return x >= 0 && y >= 0 && x < w && y < h && source.getPixelAt (x, y).getAlpha() > 20;
    };

    auto result = source.createCopy();

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (! opaque (x, y) && (opaque (x, y - 1) || opaque (x, y + 1) || opaque (x - 1, y) || opaque (x + 1, y)))
                result.setPixelAt (x, y, outlineColour);

    return result;
}
} // namespace

juce::Image renderSvgCursorImage (const void* svgData, size_t svgSize, int cursorSize,
                                  juce::Colour colour, juce::Colour outlineColour)
{
    const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (svgData), (int) svgSize));

    if (xml == nullptr)
        return {};

    const auto size = svgSizeOf (*xml);

    if (size.x <= 0.0 || size.y <= 0.0)
        return {};

    const auto drawable = juce::Drawable::createFromSVG (*xml);

    if (drawable == nullptr)
        return {};

    drawable->replaceColour (colours::iconInk(), colour);

    const auto m = juce::jmax (size.x, size.y);
    // For a 24 x 16 SVG, m and side are 24 and the drawing is shifted by (0, 4), half the missing
    // height.
    const auto side = juce::jmax (1, (int) std::ceil (m));
    juce::Image square (juce::Image::ARGB, side, side, true);
    {
        // The inner scope ends the Graphics, and with it the drawing, before the square is
        // rescaled.
        juce::Graphics g (square);
        drawable->draw (g, 1.0f, juce::AffineTransform::translation ((float) ((m - size.x) / 2.0), (float) ((m - size.y) / 2.0)));
    }

    const auto cursorSide = juce::jmax (1, cursorSize);
    auto image = square.rescaled (cursorSide, cursorSide, juce::Graphics::highResamplingQuality);
    return outlineColour != colour ? withOutline (image, outlineColour) : image;
}

juce::MouseCursor createSvgCursor (const void* svgData, size_t svgSize, int cursorSize, int hotspotX, int hotspotY,
                                   juce::Colour colour, juce::Colour outlineColour)
{
    const auto image = renderSvgCursorImage (svgData, svgSize, cursorSize, colour, outlineColour);

    if (image.isNull())
        return juce::MouseCursor::CrosshairCursor;

    return { image, hotspotX, hotspotY };
}

juce::MouseCursor createSvgCursor (Icon icon, int cursorSize, int hotspotX, int hotspotY,
                                   juce::Colour colour, juce::Colour outlineColour)
{
    // The local string keeps the bytes behind toRawUTF8 alive during the call.
    const auto svg = getIconSvg (icon);
    return createSvgCursor (svg.toRawUTF8(), svg.getNumBytesAsUTF8(), cursorSize, hotspotX, hotspotY, colour, outlineColour);
}

} // namespace bo::gui
