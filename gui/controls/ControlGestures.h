#pragma once

#include "core/RandomizationStores.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** The mouse vocabulary shared by every randomisable control: which row of the gesture table a
    press belongs to, and the small steps the rows share. */
namespace bo::gui::gestures
{

/** Rows of the gesture table, tested in this order; the first that matches decides. */
enum class Press
{
    parameterMenu,  // Alt + left button: the host's parameter menu
    ctrlLeft,       // Ctrl + left button: modulation editor on sliders, passed on elsewhere
    plain,          // any press without the right button: the framework's own handling
    ctrlRight,      // Ctrl + right button: modulation on/off on sliders, lock elsewhere
    shiftRight,     // Shift + right button: a random value (sliders, combo boxes)
    right           // right button otherwise (also with Alt): lock toggle
};

inline Press classify (const juce::ModifierKeys& mods) noexcept
{
    if (mods.isAltDown() && mods.isLeftButtonDown())   return Press::parameterMenu;
    if (mods.isCtrlDown() && mods.isLeftButtonDown())  return Press::ctrlLeft;
    if (! mods.isRightButtonDown())                    return Press::plain;
    if (mods.isCtrlDown())                             return Press::ctrlRight;
    if (mods.isShiftDown())                            return Press::shiftRight;
    return Press::right;
}

using ParameterMenuCallback = std::function<void (const juce::String& parameterId, juce::Point<int> screenPosition)>;

/** Opens the host menu of the id at the press's screen position, when both are there. */
inline void callParameterMenu (const ParameterMenuCallback& callback, const juce::String& parameterId, const juce::MouseEvent& e)
{
    if (callback && parameterId.isNotEmpty())
        callback (parameterId, e.getScreenPosition());
}

/** The mouse cursor of the rotary controls: the pinch icon, 42 x 42 pixels, hot spot in the
    middle, drawn once per process and shared. Message thread only. */
juce::MouseCursor pinchCursor();

/** A control takes part in randomisation unless its lock map holds a lock for its key; no map
    or an empty key counts as randomizable. */
inline bool isUnlocked (const RandomizableFlags* locks, const juce::String& key)
{
    return locks == nullptr || key.isEmpty() || locks->isRandomizable (key);
}

/** Mirrors the lock state of the control's id into its property "randomizable", when it has a
    lock map and an id; otherwise the property is left alone. Does not repaint. */
template <typename Control>
void updateRandomizableProperty (Control& control)
{
    if (control.lockMap != nullptr && control.parameterId.isNotEmpty())
        control.getProperties().set ("randomizable", control.lockMap->isRandomizable (control.parameterId));
}

/** The lock gesture of a one-parameter control: toggles its id in its lock map, refreshes the
    property and repaints; nothing without a map or an id. */
template <typename Control>
void toggleLock (Control& control)
{
    if (control.lockMap == nullptr || control.parameterId.isEmpty())
        return;

    control.lockMap->toggle (control.parameterId);
    control.updateRandomizableProperty();
    control.repaint();
}

} // namespace bo::gui::gestures
