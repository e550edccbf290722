/*
 * Sorts presses before the framework's button sees them: Alt with the left button and right
 * presses go to callbacks, the rest to juce::TextButton.
 */
#include "gui/boTextButton.h"

boTextButton::boTextButton() : juce::TextButton (juce::String())
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

boTextButton::~boTextButton() = default;

void boTextButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isAltDown() && e.mods.isLeftButtonDown())
    {
        if (onAltClick)
            onAltClick (e.getScreenPosition());

        return;
    }

    if (e.mods.isRightButtonDown())
    {
        // Set even without a callback: the base class never saw this press, so mouseUp must keep
        // the release from it.
        rightClickInProgress = true;

        if (onRightClickAt)
            onRightClickAt (e.getScreenPosition());
        else if (onRightClick)
            onRightClick();

        return;
    }

    juce::TextButton::mouseDown (e);
}

void boTextButton::mouseUp (const juce::MouseEvent& e)
{
    if (rightClickInProgress)
    {
        rightClickInProgress = false;
        return;
    }

    juce::TextButton::mouseUp (e);
}
