#pragma once

#include "GuiTestFixture.h"

/** Gestures for control tests: the modifier sets of the gesture tables, a click, a wheel turn. */
namespace testutil
{

namespace mods
{
    using M = juce::ModifierKeys;
    inline const M none           { 0 };
    inline const M left           { M::leftButtonModifier };
    inline const M right          { M::rightButtonModifier };
    inline const M middle         { M::middleButtonModifier };
    inline const M altLeft        { M::leftButtonModifier | M::altModifier };
    inline const M altRight       { M::rightButtonModifier | M::altModifier };
    inline const M ctrlLeft       { M::leftButtonModifier | M::ctrlModifier };
    inline const M ctrlRight      { M::rightButtonModifier | M::ctrlModifier };
    inline const M shiftLeft      { M::leftButtonModifier | M::shiftModifier };
    inline const M shiftRight     { M::rightButtonModifier | M::shiftModifier };
    inline const M ctrlShiftRight { M::rightButtonModifier | M::ctrlModifier | M::shiftModifier };
    inline const M shift          { M::shiftModifier };
}

/** Press and release at one point, as a click delivers them. */
inline void click (juce::Component& target, juce::ModifierKeys modifiers, juce::Point<float> position = { 10.0f, 10.0f })
{
    target.mouseDown (mouseEvent (target, position, modifiers));
    target.mouseUp (mouseEvent (target, position, modifiers));
}

inline juce::MouseWheelDetails wheel (float deltaY, float deltaX = 0.0f)
{
    juce::MouseWheelDetails d {};
    d.deltaX = deltaX;
    d.deltaY = deltaY;
    return d;
}

} // namespace testutil
