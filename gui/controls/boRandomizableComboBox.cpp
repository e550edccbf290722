/*
 * Sorts presses by their modifiers: plain and Ctrl + left go to the base box, the others are
 * handled here and never reach it.
 */
#include "boRandomizableComboBox.h"

boRandomizableComboBox::boRandomizableComboBox() = default;

void boRandomizableComboBox::selectRandomItem (juce::Random& random, juce::NotificationType notification)
{
    // nextInt needs a positive limit and returns 0 to n - 1, which matches the item indices.
    if (const auto n = getNumItems(); n > 0)
        setSelectedItemIndex (random.nextInt (n), notification);
}

void boRandomizableComboBox::mouseDown (const juce::MouseEvent& e)
{
    using bo::gui::gestures::Press;

    switch (bo::gui::gestures::classify (e.mods))
    {
        case Press::parameterMenu:
            bo::gui::gestures::callParameterMenu (onParameterMenu, parameterId, e);
            return;

        case Press::ctrlLeft:
        case Press::plain:
            boComboBox::mouseDown (e);
            return;

        case Press::shiftRight:
        {
            juce::Random random;
            // Asynchronous, so listeners hear of the change after this mouse callback has
            // returned.
            selectRandomItem (random, juce::sendNotificationAsync);
            return;
        }

        case Press::ctrlRight:
        case Press::right:
            bo::gui::gestures::toggleLock (*this);
            return;
    }
}

void boRandomizableComboBox::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Two quick right clicks toggle the lock twice and must not reset the value as well.
    if (e.mods.isRightButtonDown())
        return;

    setSelectedId (defaultValue, juce::sendNotification);
}
