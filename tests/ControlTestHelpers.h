#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Synthetic mouse input for control tests without a display: events carry the modifiers and
    click counts of a real gesture and go straight to the component's handlers. */
namespace testutil
{

namespace mods
{
    using M = juce::ModifierKeys;
    inline const M left        { M::leftButtonModifier };
    inline const M right       { M::rightButtonModifier };
    inline const M altLeft     { M::leftButtonModifier | M::altModifier };
    inline const M altRight    { M::rightButtonModifier | M::altModifier };
    inline const M ctrlLeft    { M::leftButtonModifier | M::ctrlModifier };
    inline const M ctrlRight   { M::rightButtonModifier | M::ctrlModifier };
    inline const M shiftLeft   { M::leftButtonModifier | M::shiftModifier };
    inline const M shiftRight  { M::rightButtonModifier | M::shiftModifier };
    inline const M ctrlShiftRight { M::rightButtonModifier | M::ctrlModifier | M::shiftModifier };
    inline const M middle      { M::middleButtonModifier };
}

inline juce::MouseEvent mouseEvent (juce::Component& target, juce::ModifierKeys modifiers,
                                    juce::Point<float> position = { 10.0f, 10.0f }, int clicks = 1,
                                    juce::Point<float> downPosition = { -1.0f, -1.0f })
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &target, &target, now, downPosition.x < 0 ? position : downPosition, now, clicks, false);
}

/** Press and release at one point, as a click delivers them. */
inline void click (juce::Component& target, juce::ModifierKeys modifiers, juce::Point<float> position = { 10.0f, 10.0f })
{
    target.mouseDown (mouseEvent (target, modifiers, position));
    target.mouseUp (mouseEvent (target, modifiers, position));
}

/** Runs the message loop briefly, so asynchronous notifications and updates arrive. */
inline void runMessageLoop (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

} // namespace testutil
