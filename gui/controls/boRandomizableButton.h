#pragma once

#include "LockableToggleButton.h"

/** A toggle bound to one parameter that takes part in locking and randomisation (an effect's
    enable toggle, for example). Its lock lives in the processor's lock map under its parameter
    id. Gestures as LockableToggleButton: right click = lock, Alt + left = host menu, double
    click = default; the lock shows as the mark the look and feel draws from "randomizable". */
class boRandomizableButton : public bo::gui::LockableToggleButton
{
public:
    boRandomizableButton() = default;

    bo::RandomizableMap* lockMap = nullptr;

    /** With a lock map and an id: sets the property "randomizable" to the id's lock state. */
    void updateRandomizableProperty() { bo::gui::gestures::updateRandomizableProperty (*this); }
    bool isRandomizable() const { return bo::gui::gestures::isUnlocked (lockMap, parameterId); }

    /** A release that ends a right click is swallowed. */
    void mouseUp (const juce::MouseEvent& e) override
    {
        if (suppressNextMouseUp)
            suppressNextMouseUp = false;
        else
            juce::ToggleButton::mouseUp (e);
    }

private:
    void toggleLock() override { bo::gui::gestures::toggleLock (*this); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (boRandomizableButton)
};
