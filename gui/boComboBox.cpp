/*
 * Adds throttled wheel stepping, a hand cursor and an optional popup of its own to the JUCE combo
 * box. With that popup, the chosen id comes back asynchronously and handleOwnPopupResult decides
 * between a direct onChange and a normal selection.
 */
#include "gui/boComboBox.h"

boComboBox::boComboBox() : juce::ComboBox (juce::String()) {}

void boComboBox::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // The event is never passed on: the framework's own wheel handling would step as fast as
    // the wheel turns.
    if (getNumItems() == 0 || juce::approximatelyEqual (wheel.deltaY, 0.0f))
        return;

    const auto now = millisecondClock();

    // Unsigned subtraction survives the counter's wrap: from 4294967286 to 20 is 30 ms. Refused
    // events leave lastWheelMs alone, so steady turning still steps.
    if (now - lastWheelMs < 100)
        return;

    lastWheelMs = now;

    // With nothing selected the index is -1, and the step starts from 0.
    const auto current = juce::jmax (0, getSelectedItemIndex());
    const auto target = juce::jlimit (0, getNumItems() - 1, wheel.deltaY > 0.0f ? current - 1 : current + 1);

    if (target != current)
        setSelectedItemIndex (target, juce::sendNotificationAsync);
}

void boComboBox::childrenChanged()
{
    juce::ComboBox::childrenChanged();

    // Children have cursors of their own, so the box's cursor alone would not show over the text
    // label.
    for (auto* child : getChildren())
        child->setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::MouseCursor boComboBox::getMouseCursor()
{
    return juce::MouseCursor::PointingHandCursor;
}

void boComboBox::showPopup()
{
    if (! ownPopup)
    {
        juce::ComboBox::showPopup();
        return;
    }

    juce::Label* label = nullptr;

    for (auto* child : getChildren())
        if ((label = dynamic_cast<juce::Label*> (child)) != nullptr)
            break;

    if (label == nullptr)
        return;

    // The box may be deleted while the menu is open; the safe pointer then turns null and the
    // result is dropped.
    getRootMenu()->showMenuAsync (getLookAndFeel().getOptionsForComboBoxPopupMenu (*this, *label),
                                  [safe = juce::Component::SafePointer<boComboBox> (this)] (int itemId)
                                  {
                                      if (safe != nullptr)
                                          safe->handleOwnPopupResult (itemId);
                                  });
}

void boComboBox::handleOwnPopupResult (int itemId)
{
    if (itemId == 0)
        return;

    if (itemId == getSelectedId())
    {
        if (onChange)
            onChange();
    }
    else
    {
        setSelectedId (itemId, juce::sendNotificationAsync);
    }
}
