#pragma once

#include "ControlGestures.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace bo::gui
{

/** What the two lockable toggles (boRandomizableButton, RandomizableToggleButton) share: the
    parameter id, tags and default, and the press rules. Alt + left opens the host's parameter
    menu; any press with the right button (whatever the modifiers) is the lock gesture and marks
    its release to be swallowed, so a right click never switches the toggle; every other press is
    the toggle's own. A double click (without the right button) restores defaultValue. */
class LockableToggleButton : public juce::ToggleButton
{
public:
    LockableToggleButton() { setMouseCursor (juce::MouseCursor::PointingHandCursor); }

    juce::String parameterId;
    juce::StringArray tags;
    bool defaultValue = false;
    bool suppressNextMouseUp = false;
    gestures::ParameterMenuCallback onParameterMenu;

    void setParameterMenuCallback (gestures::ParameterMenuCallback callback) { onParameterMenu = std::move (callback); }

    void mouseDown (const juce::MouseEvent& e) override
    {
        using gestures::Press;

        if (e.mods.isRightButtonDown())
            suppressNextMouseUp = true;

        switch (gestures::classify (e.mods))
        {
            case Press::parameterMenu:  gestures::callParameterMenu (onParameterMenu, parameterId, e); return;
            case Press::ctrlLeft:
            case Press::plain:          juce::ToggleButton::mouseDown (e); return;
            case Press::ctrlRight:
            case Press::shiftRight:
            case Press::right:          toggleLock(); return;
        }
    }

    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (! e.mods.isRightButtonDown())
            setToggleState (defaultValue, juce::sendNotification);
    }

protected:
    /** The lock gesture: each toggle keeps its lock in its own place. */
    virtual void toggleLock() = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LockableToggleButton)
};

} // namespace bo::gui
