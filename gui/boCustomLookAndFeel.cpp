/*
 * Draws the editor's flat controls from a palette copied out of the theme, with design measures
 * multiplied by uiScale. applyTheme refreshes the palette and then the JUCE colour ids, and the
 * drawing methods read one or the other. Fonts and the dither tile are cached and rebuilt when the
 * height, or the overlay's colour and alpha, no longer match. Several controls share a background
 * shifted 4 design units right and down; the strip this leaves free at the top and left holds the
 * mark of randomizable controls.
 */
#include "gui/boCustomLookAndFeel.h"

#include "gui/CallOut.h"
#include "gui/EmbeddedResources.h"
#include "gui/FixedColours.h"

#include <cmath>

namespace
{
/** Converts toward zero, as every "truncated" design constant is. */
int trunc (float v) noexcept { return (int) v; }

/** The 4 x 4 ordered-dither (Bayer) thresholds, in sixteenths. */
constexpr int bayer4[4][4] = { { 0, 8, 2, 10 }, { 12, 4, 14, 6 }, { 3, 11, 1, 9 }, { 15, 7, 13, 5 } };
} // namespace

boCustomLookAndFeel::boCustomLookAndFeel()
{
    // Has to come first, because the colours below are derived from palette fields. A later
    // applyTheme does not touch the text box ids, so they keep alpha 0 under any theme.
    applyTheme();

    // The text boxes of sliders are invisible: the slider's drawing shows its name or value.
    setColour (juce::Slider::textBoxTextColourId, textColour.withAlpha (0.0f));
    setColour (juce::Slider::textBoxBackgroundColourId, sliderTrackColour.withAlpha (0.0f));
    setColour (juce::Slider::textBoxHighlightColourId, fillColour.withAlpha (0.0f));
    setColour (juce::Slider::textBoxOutlineColourId, outlineColour.withAlpha (0.0f));
}

boCustomLookAndFeel::~boCustomLookAndFeel() = default;

void boCustomLookAndFeel::applyTheme()
{
    // Assigns just the ThemePalette part of this object. It is a snapshot: a change in the theme
    // shows up here when applyTheme runs again.
    static_cast<bo::ThemePalette&> (*this) = bo::Theme::getInstance();

    // The colour ids hold copies of the palette's values, so they go stale unless they are set
    // again after each palette change.
    setThemeColourIds();
}

// These are defaults for the whole look and feel. A component that sets a colour for the same id
// itself keeps its own, because findColour asks the component first.
void boCustomLookAndFeel::setThemeColourIds()
{
    using namespace juce;

    setColour (TextButton::buttonColourId, buttonTrackColour);
    setColour (TextButton::buttonOnColourId, fillColour);
    setColour (TextButton::textColourOffId, buttonTextColour);
    setColour (TextButton::textColourOnId, buttonTextColour);
    setColour (ToggleButton::textColourId, textColour);
    setColour (ToggleButton::tickColourId, fillColour);
    setColour (ToggleButton::tickDisabledColourId, buttonTrackColour);
    setColour (Slider::trackColourId, fillColour);
    setColour (Slider::rotarySliderFillColourId, fillColour);
    setColour (Slider::backgroundColourId, sliderTrackColour);
    setColour (Slider::rotarySliderOutlineColourId, sliderTrackColour);
    setColour (ComboBox::backgroundColourId, buttonTrackColour);
    setColour (ComboBox::textColourId, buttonTextColour);
    setColour (ComboBox::arrowColourId, buttonTextColour);
    setColour (ComboBox::outlineColourId, outlineColour);
    setColour (ComboBox::buttonColourId, fillColour);
    setColour (GroupComponent::outlineColourId, outlineColour);
    setColour (GroupComponent::textColourId, textColour);
    setColour (TooltipWindow::backgroundColourId, buttonTrackColour);
    setColour (TooltipWindow::textColourId, buttonTextColour);
    setColour (TooltipWindow::outlineColourId, outlineColour);
    setColour (PopupMenu::backgroundColourId, buttonTrackColour);
    setColour (PopupMenu::textColourId, buttonTextColour);
    setColour (PopupMenu::highlightedTextColourId, buttonTextColour);
    setColour (PopupMenu::headerTextColourId, fillColour);
    setColour (PopupMenu::highlightedBackgroundColourId, fillColour);
}

//==================================================================================================
// Fonts

juce::Typeface::Ptr boCustomLookAndFeel::getTypeface()
{
    // Created on first use and then shared by the fonts built below. fontBuildCount rises for the
    // typeface as well as for each font built, so the first font request adds two.
    if (typeface == nullptr)
    {
        typeface = bo::gui::createUiTypeface();
        ++fontBuildCount;
    }

    return typeface;
}

juce::Font boCustomLookAndFeel::getFontForHeight (float height)
{
    // Only the base height is cached here. Any other height builds a new font on each call, so
    // code that paints often is better served by getScaledFont.
    if (height != baseFontHeight)
    {
        ++fontBuildCount;
        return juce::Font (getTypeface()).withHeight (height);
    }

    if (! baseFontBuilt)
    {
        baseFont = juce::Font (getTypeface()).withHeight (baseFontHeight);
        baseFontBuilt = true;
        ++fontBuildCount;
    }

    return baseFont;
}

juce::Font boCustomLookAndFeel::getScaledFont()
{
    const auto height = baseFontHeight * uiScale;

    // The height itself is the cache key, so a change of uiScale or of baseFontHeight is noticed
    // without a call to invalidateFonts. With a base height of 14 and a scale of 1.5 the key is
    // 21.
    if (height != scaledFontHeight)
    {
        scaledFont = juce::Font (getTypeface()).withHeight (height);
        scaledFontHeight = height;
        ++fontBuildCount;
    }

    return scaledFont;
}

void boCustomLookAndFeel::invalidateFonts()
{
    // The typeface stays; the fonts are rebuilt on their next request. A stored height of 0
    // matches no usable font height, which forces getScaledFont to rebuild.
    baseFontBuilt = false;
    scaledFontHeight = 0.0f;
}

//==================================================================================================
// Shared patterns

juce::Rectangle<float> boCustomLookAndFeel::getOffsetBackground (juce::Rectangle<float> bounds) const
{
    // The right and bottom edges stay where they were. A 100 x 30 control at scale 1.5 has an
    // inset of 6 and gives a background at (6, 6) of 94 x 24. A control smaller than the inset
    // gets size 0 instead of a negative one.
    const auto inset = 4.0f * uiScale;
    return { bounds.getX() + inset, bounds.getY() + inset,
             juce::jmax (0.0f, bounds.getWidth() - inset), juce::jmax (0.0f, bounds.getHeight() - inset) };
}

float boCustomLookAndFeel::getIndicatorThickness() const noexcept
{
    return juce::jmax (1.0f, indicatorThickness * uiScale);
}

bool boCustomLookAndFeel::isRandomizable (const juce::Component& component)
{
    // A component opts in by setting this property to true; a missing property counts as false.
    return (bool) component.getProperties().getWithDefault ("randomizable", false);
}

void boCustomLookAndFeel::drawRandomizableMark (juce::Graphics& g, const juce::Component& component,
                                                juce::Rectangle<float> area)
{
    if (! isRandomizable (component))
        return;

    // Two bars, along the top and the left edge of the area. Callers pass the full bounds and not
    // the offset background, so that the mark falls in the strip the background leaves free.
    const auto t = getIndicatorThickness();
    g.setColour (randomizableColour);
    g.fillRect (area.withHeight (t));
    g.fillRect (area.withWidth (t));
}

float boCustomLookAndFeel::limitAlpha (float alpha) noexcept
{
    // NaN needs its own test: it fails both comparisons inside jlimit and would come out
    // unchanged.
    return std::isnan (alpha) ? 0.0f : juce::jlimit (0.0f, 1.0f, alpha);
}

//==================================================================================================
// Disabled overlay

const juce::Image& boCustomLookAndFeel::getDitherTile()
{
    // The tile depends on colour and alpha alone, so one tile serves every size and is redrawn
    // when either of them differs from the values it was made with.
    if (ditherTile.isNull() || ditherTileColour != disabledOverlayColour || ditherTileAlpha != disabledOverlayAlpha)
    {
        ditherTile = juce::Image (juce::Image::ARGB, 4, 4, true);

        // A pixel is set when alpha exceeds its threshold, so coverage stands in for opacity and
        // the set pixels are fully opaque. Alpha 0.5 passes the thresholds 0 to 7 and sets 8 of
        // the 16 pixels; alpha 0 sets none and alpha 1 sets them all.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (disabledOverlayAlpha > (float) bayer4[r][c] / 16.0f)
                    ditherTile.setPixelAt (c, r, disabledOverlayColour.withAlpha (1.0f));

        ditherTileColour = disabledOverlayColour;
        ditherTileAlpha = disabledOverlayAlpha;
    }

    return ditherTile;
}

void boCustomLookAndFeel::fillDisabledOverlay (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    // Rounded up, so that the overlay starts on a whole pixel beyond a border or title bar of
    // fractional size.
    const auto border = (int) std::ceil (juce::jmax (1.0f, borderThickness * uiScale));
    const auto titleBar = (int) std::ceil (titleBarHeight * uiScale);

    // Leaves the border and the title bar uncovered. Bounds of 200 x 100 at the origin with a
    // border of 2 and a title bar of 20 give an area at (2, 20) of 196 x 78. Limiting at each
    // subtraction keeps tiny components from producing negative sizes.
    const juce::Rectangle<int> area (bounds.getX() + border,
                                     bounds.getY() + titleBar,
                                     juce::jmax (0, juce::jmax (0, bounds.getWidth() - border) - border),
                                     juce::jmax (0, juce::jmax (0, bounds.getHeight() - border) - titleBar));

    if (! disabledOverlayDither)
    {
        // The flat variant hands alpha to the colour and so needs it within 0..1; the dither
        // variant just compares it with thresholds.
        g.setColour (disabledOverlayColour.withAlpha (limitAlpha (disabledOverlayAlpha)));
        g.fillRect (area);
        return;
    }

    // The tile is anchored at the area's corner, so the pattern moves with the component. It is
    // not enlarged with uiScale.
    g.setTiledImageFill (getDitherTile(), area.getX(), area.getY(), 1.0f);
    g.fillRect (area);
}

//==================================================================================================
// Buttons

void boCustomLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour_,
                                                bool isHighlighted, bool isDown)
{
    auto colour = backgroundColour_;

    // Down or toggled on wins over hover: the brighter tint is seen only on a button that is
    // neither.
    if (isDown || button.getToggleState())
        colour = button.findColour (juce::TextButton::buttonOnColourId);
    else if (isHighlighted)
        colour = colour.brighter (0.1f);

    const auto bounds = button.getLocalBounds().toFloat();
    g.setColour (colour);
    g.fillRect (getOffsetBackground (bounds));
    drawRandomizableMark (g, button, bounds);
}

void boCustomLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getScaledFont();
    g.setFont (font);
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const auto w = button.getWidth(), h = button.getHeight();
    // The same 4 units as the background's offset. It is added to the text's origin and taken off
    // its size, which centres the text in the visible part and not in the full bounds.
    const auto i = trunc (4.0f * uiScale);
    const auto yIndent = juce::jmin (i, juce::roundToInt (h * 0.3f));
    const auto corner = juce::jmin (w, h) / 2;
    const auto fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    // Example at scale 1 with an 80 x 24 button and a font height of 14: corner is 12 and
    // fontHeight 8, so both indents are min (8, 2 + 6) = 8. The text starts at x = 12 and is 80 -
    // 8 - 8 - 4 = 60 wide. A side connected to a neighbour gives 2 + 3 = 5, so the text may come
    // closer to it.
    const auto leftIndent = juce::jmin (fontHeight, trunc (2.0f * uiScale) + corner / (button.isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = juce::jmin (fontHeight, trunc (2.0f * uiScale) + corner / (button.isConnectedOnRight() ? 4 : 2));
    const auto textWidth = w - leftIndent - rightIndent - i;

    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent + i, yIndent + i, textWidth, h - 2 * yIndent - i,
                          juce::Justification::centred, 2);
}

void boCustomLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    // The box is a square of the button's height. It starts at x = 0 unless the button is narrower
    // than it is high; then it is centred and overhangs both sides: a 20 x 24 button puts it at
    // -2.
    const juce::Rectangle<float> box ((juce::jmin (w, h) - h) / 2.0f, 0.0f, h, h);

    g.setColour (buttonTrackColour);
    g.fillRect (getOffsetBackground (box));
    drawRandomizableMark (g, button, box);

    if (button.getToggleState())
    {
        g.setColour (fillColour);
        // The fill lies 4 units inside the visible background, not inside the full box. With a
        // height of 24 at scale 1 the background spans 4 to 24 and the fill 8 to 20.
        g.fillRect (getOffsetBackground (box).reduced (4.0f * uiScale));
    }

    const auto text = button.getButtonText();

    if (text.isEmpty())
        return;

    // The text begins 5 units to the right of the box. A 150 x 24 button at scale 1 has its text
    // at x = 29, with a width of 150 - 2 - 29 = 119 and a height of 20.
    const auto textX = trunc (h) + trunc (5.0f * uiScale);
    const auto textW = button.getWidth() - trunc (2.0f * uiScale) - textX;
    const auto textH = button.getHeight() - trunc (4.0f * uiScale);

    if (textW <= 0 || textH <= 0)
        return;

    g.setColour (textColour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.setFont (getScaledFont());
    g.drawFittedText (text, textX, trunc (4.0f * uiScale), textW, textH, juce::Justification::centredLeft, 10);
}

//==================================================================================================
// Alert windows

void boCustomLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                        const juce::Rectangle<int>& textArea, juce::TextLayout& layout)
{
    const auto bounds = alert.getLocalBounds().toFloat();
    g.setColour (buttonTrackColour);
    g.fillRect (bounds);
    g.setColour (outlineColour);
    g.drawRect (bounds, juce::jmax (1.0f, 2.0f * uiScale));

    // A text layout draws each run in the colour stored in the run, so setting the graphics colour
    // would have no effect. This changes the caller's layout, not a copy.
    for (int i = 0; i < layout.getNumLines(); ++i)
        for (auto* run : layout.getLine (i).runs)
            run->colour = buttonTextColour;

    layout.draw (g, textArea.toFloat());
}

int boCustomLookAndFeel::getAlertWindowButtonHeight()   { return trunc (26.0f * uiScale); }
// The alert fonts scale through getFontForHeight, so each is built anew unless its height happens
// to equal baseFontHeight.
juce::Font boCustomLookAndFeel::getAlertWindowTitleFont()   { return getFontForHeight (18.0f * uiScale); }
juce::Font boCustomLookAndFeel::getAlertWindowMessageFont() { return getFontForHeight (14.0f * uiScale); }
juce::Font boCustomLookAndFeel::getAlertWindowFont()        { return getFontForHeight (14.0f * uiScale); }

//==================================================================================================
// Popup menus

void boCustomLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (buttonTrackColour);
    g.setColour (outlineColour);
    g.drawRect (0, 0, width, height, 1);
}

void boCustomLookAndFeel::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                              const juce::PopupMenu::Options&)
{
    drawPopupMenuBackground (g, width, height);
}

// The row is divided from the outside in: the icon or indent takes its share on the left, the
// submenu arrow on the right, and the text gets what is left in textX and remaining. The ticked
// state and the shortcut text are not drawn.
void boCustomLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                             bool isActive, bool isHighlighted, bool, bool hasSubMenu,
                                             const juce::String& text, const juce::String&, const juce::Drawable* icon,
                                             const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        const auto h = juce::jmax (0, area.getHeight());
        g.setColour (outlineColour.withAlpha (0.3f));
        // A line of one pixel at mid height, 5 pixels in from either side. The jmin makes the
        // line's thickness 0 when the row has no height.
        g.fillRect (area.getX() + 5, area.getY() + h / 2, juce::jmax (0, area.getWidth() - 10), juce::jmin (1, h - h / 2));
        return;
    }

    auto colour = textColourToUse != nullptr ? *textColourToUse : buttonTextColour;

    if (isHighlighted && isActive)
    {
        g.setColour (fillColour);
        g.fillRect (area.getX() + 1, area.getY(), area.getWidth() - 2, area.getHeight());
        // The highlight replaces even a colour the item brought along, so the text contrasts with
        // the fill. Inactive items get neither.
        colour = buttonTextColour;
    }

    const auto alpha = isActive ? 1.0f : 0.5f;
    const auto font = getScaledFont();
    const auto r = area.reduced (1);
    auto textX = r.getX();
    auto remaining = r.getWidth();

    if (icon != nullptr)
    {
        // The icon's slot is as wide as the row is high, which keeps texts aligned among items
        // with icons. The drawing itself stays 2 pixels inside the slot.
        const auto size = juce::jmin (r.getWidth(), r.getHeight());
        icon->drawWithin (g, juce::Rectangle<int> (r.getX() + 2, r.getY() + 2, size - 4, r.getHeight() - 4).toFloat(),
                          juce::RectanglePlacement::centred, 1.0f);
        textX += size;
        remaining -= size;
    }
    else
    {
        const auto indent = juce::jmin (r.getWidth(), 6);
        textX += indent;
        remaining -= indent;
    }

    if (hasSubMenu)
    {
        // The arrow is sized by the font. A font height of 20 gives a = 12: a triangle 12 high and
        // 7.2 wide at the left of a slot 12 wide. The slot is then taken off the text's width so
        // that long texts stop before it.
        const auto a = 0.6f * getPopupMenuFont().getHeight();
        const auto arrowWidth = juce::jmin ((float) remaining, a);
        const auto x0 = (float) (textX + remaining) - arrowWidth;
        const auto middle = (float) r.getCentreY();

        juce::Path arrow;
        arrow.addTriangle (x0, middle - 0.5f * a, x0, middle + 0.5f * a, x0 + 0.6f * a, middle);
        g.setColour (colour.withMultipliedAlpha (alpha));
        g.fillPath (arrow);
        remaining -= (int) arrowWidth;
    }

    g.setColour (colour.withMultipliedAlpha (alpha));
    g.setFont (font);
    // Keeps 3 pixels free at the right; taking the smaller of the two stops the width from going
    // below 0.
    g.drawFittedText (text, textX, r.getY(), remaining - juce::jmin (remaining, 3), r.getHeight(),
                      juce::Justification::centredLeft, 1);
}

juce::Font boCustomLookAndFeel::getPopupMenuFont() { return getScaledFont(); }

void boCustomLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardHeight,
                                                     int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = trunc (50.0f * uiScale);
        // A separator is half as high as an item. The fallback of 10 units applies when the menu
        // has no standard height.
        idealHeight = standardHeight > 0 ? standardHeight / 2 : trunc (10.0f * uiScale);
        return;
    }

    const auto font = getScaledFont();
    // Two item heights of extra width leave room for the icon's slot and the submenu arrow. A text
    // 60 wide with a standard height of 20 asks for 100 x 20. Without a standard height, a font
    // height of 20 gives an item 26 high.
    idealWidth = font.getStringWidth (text) + 2 * standardHeight;
    idealHeight = standardHeight > 0 ? standardHeight : juce::roundToInt (1.3f * font.getHeight());
}

//==================================================================================================
// Combo boxes

void boCustomLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                        int buttonW, int buttonH, juce::ComboBox& box)
{
    const auto i = trunc (4.0f * uiScale);
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    // The integer form of getOffsetBackground: shifted by i, with the right and bottom edges
    // unchanged.
    g.fillRect (i, i, juce::jmax (0, width - i), juce::jmax (0, height - i));
    drawRandomizableMark (g, box, { 0.0f, 0.0f, (float) width, (float) height });

    // The middle of the visible background, not of the whole box. For a button area at y = 0 with
    // a height of 24 at scale 1 it is 4 + 20 / 2 = 14, and the chevron runs from y = 12 down to
    // 17.
    const auto cy = (float) (buttonY + i + (buttonH - i) / 2);
    juce::Path chevron;
    chevron.startNewSubPath ((float) buttonX + 8.0f * uiScale, cy - 2.0f * uiScale);
    chevron.lineTo ((float) buttonX + (float) buttonW / 2.0f, cy + 3.0f * uiScale);
    chevron.lineTo ((float) (buttonX + buttonW) - 8.0f * uiScale, cy - 2.0f * uiScale);

    // withAlpha replaces the arrow colour's own alpha, so a translucent colour is drawn at 0.9 as
    // well, or at 0.2 when the box is disabled.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (chevron, juce::PathStrokeType (juce::jmax (1.0f, 2.0f * uiScale)));
}

juce::Font boCustomLookAndFeel::getComboBoxFont (juce::ComboBox&) { return getScaledFont(); }

juce::Label* boCustomLookAndFeel::createComboBoxTextBox (juce::ComboBox& box)
{
    // The combo box takes ownership of the returned label and deletes it.
    auto* label = new juce::Label ({}, {});
    label->setFont (getComboBoxFont (box));
    label->setJustificationType (juce::Justification::centred);
    label->setEditable (false);
    label->setColour (juce::Label::textColourId, box.findColour (juce::ComboBox::textColourId));
    // The label lies on top of the box, so it must be transparent for the background and the mark
    // from drawComboBox to show through.
    label->setColour (juce::Label::backgroundColourId, bo::gui::colours::none());
    label->setColour (juce::Label::outlineColourId, bo::gui::colours::none());

    const auto i = trunc (4.0f * uiScale);
    // The order is top, left, bottom, right. The top inset matches the background's offset; the
    // left one is that offset plus the same again as padding.
    label->setBorderSize ({ i, 2 * i, 0, 0 });
    return label;
}

void boCustomLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // JUCE passes the area to the right of the label to drawComboBox as the button, so this width
    // also places the chevron. A box 120 wide at scale 1 has its label from 1 to 91 and leaves 29
    // for the chevron.
    label.setBounds (1, 1, box.getWidth() - trunc (30.0f * uiScale), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));

    // The text's inset follows the scale too: one kept from a larger scale pushes the text of a
    // narrow box out of sight.
    const auto i = trunc (4.0f * uiScale);
    label.setBorderSize ({ i, 2 * i, 0, 0 });
}

juce::PopupMenu::Options boCustomLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // Menu items take the height of the box's label, and the menu is at least as wide as the box.
    // boComboBox uses these options for its own popup too, so both kinds look alike.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withItemThatMustBeVisible (box.getSelectedId())
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight (label.getHeight());
}

//==================================================================================================
// Labels

void boCustomLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The property's presence selects this drawing, not its value: a label that has it set to
    // false gets the offset background but no mark.
    if (! label.getProperties().contains ("randomizable"))
    {
        juce::LookAndFeel_V2::drawLabel (g, label);
        return;
    }

    const auto background = getOffsetBackground (label.getLocalBounds().toFloat());
    g.setColour (label.findColour (juce::Label::backgroundColourId));
    g.fillRect (background);
    drawRandomizableMark (g, label, label.getLocalBounds().toFloat());

    const auto outline = label.findColour (juce::Label::outlineColourId);

    if (! outline.isTransparent())
    {
        g.setColour (outline);
        g.drawRect (background, juce::jmax (1.0f, borderThickness * uiScale));
    }

    // During editing the text editor shows the text, and drawing it here too would put a second
    // copy behind it.
    if (label.isBeingEdited())
        return;

    const auto font = getScaledFont();
    const auto w = (float) label.getWidth(), h = (float) label.getHeight();
    // The left margin is the background's offset of 4 plus 4 of padding, the right margin is 4. A
    // 100 x 24 label at scale 1 gives (8, 4) with 88 x 20.
    const auto textArea = juce::Rectangle<float> (8.0f * uiScale, 4.0f * uiScale,
                                                  juce::jmax (0.0f, w - 12.0f * uiScale),
                                                  juce::jmax (0.0f, h - 4.0f * uiScale))
                              .toNearestInt();

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f));
    g.setFont (font);
    // As many lines as fit whole, and at least one: with a font height of 14, an area 20 high
    // takes 1 line and one 60 high takes 4.
    g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                      juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

//==================================================================================================
// Window corner resizer

void boCustomLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    const auto f = juce::jmax (1.0f, 0.07f * (float) juce::jmin (w, h));
    auto colour = isMouseDragging ? fillColour : sliderTrackColour;

    if (isMouseOver)
        colour = colour.brighter (0.3f);

    g.setColour (colour);

    for (int i = 0; i < 2; ++i)
    {
        // Two parallel strokes across the bottom right corner. A 16 x 16 resizer has f = 1.12, so
        // they cut the edges 2.8 and 6.16 pixels from the corner.
        const auto reach = 2.5f * f + 3.0f * f * (float) i;
        g.drawLine ((float) w - reach, (float) h, (float) w, (float) h - reach, f);
    }
}

//==================================================================================================
// Tooltips

juce::Rectangle<int> boCustomLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                            juce::Rectangle<int>)
{
    const auto font = getScaledFont();
    const auto lines = juce::StringArray::fromLines (tipText);
    auto widest = 0;

    for (const auto& line : lines)
        widest = juce::jmax (widest, font.getStringWidth (line));

    // The extra 20 and 16 units are twice the padding in drawTooltip and must change along with
    // it. Two lines, the widest 120, with a font height of 14 at scale 1, give 140 x 44.
    auto width = widest + trunc (20.0f * uiScale);
    auto height = trunc (font.getHeight()) * lines.size() + trunc (16.0f * uiScale);

    auto area = tooltipArea.withTrimmedRight (trunc (100.0f * uiScale));

    // An unset tooltipArea, or one no wider than the 100 units trimmed from its right, falls back
    // to the display under the pointer. Without a display the area is empty and the tooltip gets
    // size 0.
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
    {
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (screenPos);
        area = display != nullptr ? display->userArea : juce::Rectangle<int>();
    }

    // The size is limited before the position, so a tooltip larger than the area shrinks and still
    // starts inside it.
    width = juce::jmin (width, area.getWidth());
    height = juce::jmin (height, area.getHeight());

    const auto x = juce::jlimit (area.getX(), area.getX() + juce::jmax (0, area.getWidth() - width), screenPos.x);
    // Starts 20 units below the pointer, and moves up when it would pass the bottom of the area.
    const auto y = juce::jlimit (area.getY(), area.getY() + juce::jmax (0, area.getHeight() - height),
                                 screenPos.y + trunc (20.0f * uiScale));
    return { x, y, width, height };
}

void boCustomLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    const auto lines = juce::StringArray::fromLines (text);
    const auto padX = trunc (10.0f * uiScale), padY = trunc (8.0f * uiScale);

    g.setColour (findColour (juce::TooltipWindow::textColourId));
    g.setFont (getScaledFont());
    g.drawFittedText (text, padX, padY, width - 2 * padX, height - 2 * padY,
                      lines.size() > 1 ? juce::Justification::centredLeft : juce::Justification::centred, 10);
}

//==================================================================================================
// Group outline

void boCustomLookAndFeel::drawGroupComponentOutline (juce::Graphics& g, int width, int height, const juce::String& text,
                                                     const juce::Justification&, juce::GroupComponent& group)
{
    const auto w = (float) width, h = (float) height;
    const auto stroke = juce::jmax (1.0f, borderThickness * uiScale);

    // The component's name selects the style: with "minimal" in it, the group is a bare outline
    // with its title set into the top line, and no background is filled.
    if (group.getName().contains ("minimal"))
    {
        const auto font = getScaledFont();
        // The gap is the text's width plus 8 units on either side, and it ends 18 units before the
        // right edge. A text 60 wide in a group 200 wide at scale 1 gives tw = 76 and a gap from
        // 106 to 182. An empty text gives no gap.
        const auto tw = text.isEmpty() ? 0.0f : (float) font.getStringWidth (text) + 16.0f * uiScale;
        // Half the height of the 15 unit title area below, so the line meets the title at its
        // middle.
        const auto y0 = 7.5f * uiScale;
        const auto gapStart = w - tw - 18.0f * uiScale;

        juce::Path outline;
        outline.startNewSubPath (0.0f, y0);
        outline.lineTo (gapStart, y0);
        // A second subpath leaves the gap open. It runs from the gap's right end clockwise round
        // the group, back to where the first one began.
        outline.startNewSubPath (gapStart + tw, y0);
        outline.lineTo (w, y0);
        outline.lineTo (w, h);
        outline.lineTo (0.0f, h);
        outline.lineTo (0.0f, y0);

        g.setColour (outlineColour);
        g.strokePath (outline, juce::PathStrokeType (stroke));

        g.setColour (group.findColour (juce::GroupComponent::textColourId));
        g.setFont (font);
        g.drawText (text, juce::Rectangle<float> (gapStart, 0.0f, tw, 15.0f * uiScale).toNearestInt(),
                    juce::Justification::centred, false);
        return;
    }

    const auto th = titleBarHeight * uiScale;

    g.setColour (groupBkgColour);
    g.fillRect (0.0f, 0.0f, w, h);
    g.setColour (groupTitleBarColour);
    g.fillRect (0.0f, 0.0f, w, th);
    // Drawn after both fills, which would otherwise cover the outline.
    g.setColour (outlineColour);
    g.drawRect (0.0f, 0.0f, w, h, stroke);
    // The separator lies within the title bar and starts on a whole pixel. A bar 21 high with a
    // stroke of 1.5 starts it at floor (19.5) = 19.
    g.fillRect (0.0f, std::floor (th - stroke), w, stroke);

    if (text.isEmpty())
        return;

    const auto textArea = th > 0.0f ? juce::Rectangle<float> (8.0f * uiScale, 0.0f, juce::jmax (0.0f, w - 16.0f * uiScale), th)
                                    : juce::Rectangle<float> (0.0f, 0.0f, w, th);
    g.setColour (groupTitleBarTextColour);
    g.setFont (getScaledFont());
    g.drawText (text, textArea.toNearestInt(), juce::Justification::centredRight, true);
}

//==================================================================================================
// Call-out boxes

void boCustomLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path&, juce::Image&)
{
    if (box.getNumChildComponents() == 0)
        return;

    // The first child is taken to be the content, and everything here is laid out round its
    // bounds. It paints after this, so the title band and body show only where the content leaves
    // them uncovered.
    const auto* content = box.getChildComponent (0);
    const auto b = content->getBounds();
    const auto f = trunc (30.0f * uiScale);
    // The content can ask for the plain background colour through this property; without it the
    // body looks like a group.
    const auto useBackground = (bool) content->getProperties().getWithDefault ("useBackgroundColour", false);
    const auto bodyColour = useBackground ? backgroundColour : groupBkgColour;
    const auto line = juce::jmax (1.0f, borderThickness * uiScale);

    g.setColour (groupTitleBarColour);
    g.fillRect (b.getX(), b.getY(), b.getWidth(), f);
    g.setColour (bodyColour);
    g.fillRect (b.getX(), b.getY() + f, b.getWidth(), b.getHeight() - f);
    g.setColour (outlineColour);
    g.drawHorizontalLine (b.getY() + f, (float) b.getX(), (float) b.getRight());
    g.drawRect (b.toFloat(), line);

    // The arrow: from the content's edge that faces the box's target, in line with the target's
    // centre, across the margin round the content to the target's edge (the box's own outline path
    // is not used: it has no arrow where the box sits above or left of its target). In the colour of the part it
    // leaves (the title bar on top, the body elsewhere), its base reaching over the content's
    // outline so the two read as one shape, and outlined along its two sides. A box dragged away
    // from its target has none.
    const auto target = bo::gui::callout::targetAreaOf (box).toFloat() - box.getPosition().toFloat();
    const auto area = b.toFloat();
    const auto margin = area.getX();   // the content sits at (margin, margin) in the box

    if (target.isEmpty() || margin <= 0.0f)
        return;

    // Tip, direction into the content, and the half width of the base.
    juce::Point<float> tip, inward;

    // Above and below are tested before left and right, so a target off a corner counts as above
    // or below and is then dropped by the range check on along. A target that overlaps the content
    // matches no case and gets no arrow.
    if (target.getBottom() <= area.getY())       { tip = { target.getCentreX(), target.getBottom() }; inward = { 0.0f, 1.0f }; }
    else if (target.getY() >= area.getBottom())  { tip = { target.getCentreX(), target.getY() };      inward = { 0.0f, -1.0f }; }
    else if (target.getRight() <= area.getX())   { tip = { target.getRight(), target.getCentreY() };  inward = { 1.0f, 0.0f }; }
    else if (target.getX() >= area.getRight())   { tip = { target.getX(), target.getCentreY() };      inward = { -1.0f, 0.0f }; }
    else return;

    const auto vertical = inward.x == 0.0f;
    // The content's edge that faces the target: inward.y > 0 means a target above, hence the top
    // edge.
    const auto edge = inward.y > 0.0f ? area.getY() : inward.y < 0.0f ? area.getBottom() : inward.x > 0.0f ? area.getX() : area.getRight();
    const auto length = std::abs ((vertical ? tip.y : tip.x) - edge);
    const auto half = 0.7f * margin;
    const auto along = vertical ? tip.x : tip.y;
    // Keeps the whole base on the straight part of the edge, clear of the corners' outline. With a
    // margin of 20, a line of 1 and content from x = 20 to 220, half is 14 and the tip may lie
    // between 35 and 205.
    const auto from = (vertical ? area.getX() : area.getY()) + half + line;
    const auto to = (vertical ? area.getRight() : area.getBottom()) - half - line;

    // An attached target touches the box, so the arrow is about as long as the margin; the extra
    // pixel allows for rounding. Anything longer means the box was moved away.
    if (length > margin + 1.0f || along < from || along > to)
        return;

    // Lets one set of drawing steps serve all four directions: offset runs along the edge, and
    // inset goes into the content. With an inset of 1, a top edge at 20 gives y = 21 and a bottom
    // edge at 120 gives y = 119.
    const auto onEdge = [&] (float offset, float inset)
    {
        const auto e = edge + inset * (vertical ? inward.y : inward.x);
        return vertical ? juce::Point<float> (along + offset, e) : juce::Point<float> (e, along + offset);
    };

    juce::Path shape;
    // Has to follow the content's outline, since the base, set in by the line's width, paints over
    // the stretch of outline between arrow and body.
    shape.addTriangle (onEdge (-half, line), tip, onEdge (half, line));
    g.setColour (inward.y > 0.0f ? groupTitleBarColour : bodyColour);
    g.fillPath (shape);

    juce::Path sides;
    // Starts on the edge itself, without the inset, so that the two sides join the content's
    // outline.
    sides.startNewSubPath (onEdge (-half, 0.0f));
    sides.lineTo (tip);
    sides.lineTo (onEdge (half, 0.0f));
    g.setColour (outlineColour);
    g.strokePath (sides, juce::PathStrokeType (line));
}

// JUCE uses the larger of this and the arrow size as the margin round the content, so with 0 the
// arrow size alone sets the margin that drawCallOutBoxBackground reads from the content's x.
int boCustomLookAndFeel::getCallOutBoxBorderSize (const juce::CallOutBox&) { return 0; }
float boCustomLookAndFeel::getCallOutBoxCornerSize (const juce::CallOutBox&) { return 0.0f; }
