#pragma once

#include "gui/EmbeddedResources.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace bo::gui
{

/** A button painted from SVG text: the icon is fitted into the button, centred, in normalColour,
    in hoverColour while the mouse is over it or presses it, and in toggledColour while it is
    toggled on, unless flipWhenToggled is set, which turns the icon by half a turn instead. The
    icon's black (FF000000) and FF1C274C are the colours that get replaced.

    Under a boCustomLookAndFeel it takes textColour, randomizableColour and fillColour as its
    three colours whenever the look and feel changes (after a theme change, for example). */
class SvgIconButton : public juce::Button
{
public:
    SvgIconButton();
    ~SvgIconButton() override;

    /** Replaces the icon from SVG text; text that does not parse as XML changes nothing. */
    void setSvg (const juce::String& svgText);

    /** Sets one of the embedded icons. */
    void setIcon (Icon icon) { setSvg (getIconSvg (icon)); }

    bool hasIcon() const noexcept { return icon != nullptr; }

    juce::Colour normalColour { 0xffffffff };
    juce::Colour hoverColour { 0xffffa500 };
    juce::Colour toggledColour { 0xff00ffff };
    bool flipWhenToggled = false;

    void lookAndFeelChanged() override;
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    std::unique_ptr<juce::Drawable> icon;

    // The icon in the colour last painted, so painting recolours only when the colour changes.
    std::unique_ptr<juce::Drawable> colouredIcon;
    juce::Colour colouredIconColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgIconButton)
};

/** The picture of an SVG cursor: the SVG drawn in colour (its black replaced), centred in a square,
    rescaled to cursorSize x cursorSize, with a one-pixel outline in outlineColour round its opaque
    pixels when the two colours differ. A null image when the SVG cannot be used (not XML, no
    positive size from "viewBox" or "width"/"height", or not drawable). */
juce::Image renderSvgCursorImage (const void* svgData, size_t svgSize, int cursorSize,
                                  juce::Colour colour, juce::Colour outlineColour);

/** A mouse cursor made from SVG text (see renderSvgCursorImage) with the given hot spot; the
    crosshair cursor when the SVG cannot be used. */
juce::MouseCursor createSvgCursor (const void* svgData, size_t svgSize, int cursorSize, int hotspotX, int hotspotY,
                                   juce::Colour colour, juce::Colour outlineColour);

/** The same for one of the embedded icons. */
juce::MouseCursor createSvgCursor (Icon icon, int cursorSize, int hotspotX, int hotspotY,
                                   juce::Colour colour, juce::Colour outlineColour);

} // namespace bo::gui
