/*
 * Separates right presses from ordinary clicks and paints the button with its lock mark. A right
 * press runs onRightClick and raises a flag that the next release consumes, so the base button
 * sees neither half of the gesture.
 */
#include "boFileLabelButton.h"

#include "gui/boCustomLookAndFeel.h"
#include "gui/FixedColours.h"

void boFileLabelButton::setRandomizable (bool shouldBeRandomizable)
{
    randomizable = shouldBeRandomizable;
    // paintButton tests whether this property exists, not its value, so the body stays inset in
    // both lock states and doesn't jump when the lock changes.
    getProperties().set ("randomizable", shouldBeRandomizable);
    repaint();
}

void boFileLabelButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        // The base class never saw this press, so the matching release must be kept from it too.
        suppressNextMouseUp = true;

        if (onRightClick)
            onRightClick();

        return;
    }

    juce::TextButton::mouseDown (e);
}

void boFileLabelButton::mouseUp (const juce::MouseEvent& e)
{
    if (suppressNextMouseUp)
    {
        suppressNextMouseUp = false;
        return;
    }

    juce::TextButton::mouseUp (e);
}

void boFileLabelButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    auto* lnf = dynamic_cast<boCustomLookAndFeel*> (&getLookAndFeel());
    const auto accent = lnf != nullptr ? lnf->randomizableColour : bo::gui::colours::withoutLookAndFeel::lockMark();
    const auto bounds = getLocalBounds();
    const auto hasLockProperty = getProperties().contains ("randomizable");
    // A 100 by 24 button gets a 96 by 20 body at (4, 4), leaving a 2 pixel gap beside the 2 pixel
    // mark.
    const auto body = hasLockProperty ? bounds.withTrimmedLeft (4).withTrimmedTop (4) : bounds;

    auto bodyColour = findColour (bodyColourId);

    if (isDown)
        bodyColour = bodyColour.darker (0.2f);
    else if (isHighlighted)
        bodyColour = bodyColour.brighter (0.1f);

    g.setColour (bodyColour);
    g.fillRect (body);

    if (randomizable && hasLockProperty)
    {
        g.setColour (accent);
        g.fillRect (bounds.withHeight (2));
        g.fillRect (bounds.withWidth (2));
    }

    g.setColour (findColour (textColourId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
    // A custom font wins over the scaled one; the stock button font is the last resort.
    g.setFont (hasCustomFont ? customFont : (lnf != nullptr ? lnf->getScaledFont() : getLookAndFeel().getTextButtonFont (*this, getHeight())));
    g.drawFittedText (getButtonText(), body.reduced (4, 0), juce::Justification::centred, 1, 0.9f);
}
