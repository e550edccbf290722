/*
 * Draws the shared frame in two passes: background, border and title go under the child controls,
 * and the grey veil goes over them while the owner is disabled. The setters only store a value and
 * repaint, so the next paint picks it up. Scale and colours are looked up on every paint rather
 * than cached.
 */
#include "boAdvancedPanel.h"

#include "gui/boCustomLookAndFeel.h"
#include "gui/FixedColours.h"

namespace bo
{

boAdvancedPanel::boAdvancedPanel (boCustomLookAndFeel* lookAndFeelToUse, const juce::String& titleText)
    : lookAndFeel (lookAndFeelToUse), title (titleText)
{
}

boAdvancedPanel::~boAdvancedPanel() = default;

boCustomLookAndFeel* boAdvancedPanel::getCustomLookAndFeel() const
{
    if (lookAndFeel != nullptr)
        return lookAndFeel;

    // Null when the inherited look and feel is of another class, so callers have to check the
    // result.
    return dynamic_cast<boCustomLookAndFeel*> (&getLookAndFeel());
}

int boAdvancedPanel::scaled (float designUnits) const
{
    const auto* lnf = getCustomLookAndFeel();
    // The fraction is dropped: 5 units at scale 1.25 make 6.25, hence 6 pixels.
    return (int) (designUnits * (lnf != nullptr ? lnf->uiScale : 1.0f));
}

void boAdvancedPanel::paint (juce::Graphics& g)
{
    const auto* lnf = getCustomLookAndFeel();
    const auto& palette = gui::paletteOf (lnf);
    const auto w = getWidth(), h = getHeight();

    g.fillAll (palette.backgroundColour);

    // Border: both sides and the bottom; along the top only right of the owner's width, so the
    // panel stays open where it hangs from its owner.
    g.setColour (palette.outlineColour);
    g.drawVerticalLine (0, 0.0f, (float) h);
    // The last visible column is w - 1; a line at w would be clipped away.
    g.drawVerticalLine (w - 1, 0.0f, (float) h);
    g.drawHorizontalLine (h - 1, 0.0f, (float) w);

    // With an owner 200 wide and a panel 300 wide the line runs from 200 to 300; a panel no wider
    // than its owner gets no top line.
    if (connectionLineX > 0 && w > connectionLineX)
        g.drawHorizontalLine (0, (float) connectionLineX, (float) w);

    const auto titleHeight = juce::jmin (scaled (30.0f), h);
    const auto margin = scaled (5.0f);

    g.setColour (palette.groupTitleBarTextColour);

    if (auto* customLookAndFeel = getCustomLookAndFeel())
        g.setFont (customLookAndFeel->getFontForHeight ((float) scaled (16.0f)));

    // Clamped at 0 so that a panel narrower than its two margins doesn't ask for a negative text
    // width.
    g.drawText (title, margin, 0, juce::jmax (0, w - 2 * margin), juce::jmax (0, titleHeight),
                juce::Justification::centredRight, true);
}

void boAdvancedPanel::paintOverChildren (juce::Graphics& g)
{
    if (! ownerDisabled)
        return;

    const auto* lnf = getCustomLookAndFeel();
    const auto& palette = gui::paletteOf (lnf);
    g.fillAll (palette.disabledOverlayColour.withAlpha (boCustomLookAndFeel::limitAlpha (palette.disabledOverlayAlpha)));
}

void boAdvancedPanel::setConnectionLineY (int y)
{
    connectionLineY = y;
    repaint();
}

void boAdvancedPanel::setOwnerDisabled (bool disabled)
{
    ownerDisabled = disabled;
    repaint();
}

void boAdvancedPanel::setConnectionLineX (int x)
{
    connectionLineX = x;
    repaint();
}

} // namespace bo
