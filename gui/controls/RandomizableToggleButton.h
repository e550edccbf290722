#pragma once

#include "LockableToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace bo::gui
{

/** A toggle of the editor that locks through the processor's lock map when it has one, and
    otherwise through the ParameterRandomizableStore (which mirrors itself into the parameter tree
    and so travels with the state). Gestures as LockableToggleButton; the lock state also shows in
    the tick's disabled colour: cyan while randomizable, white while locked. */
class RandomizableToggleButton : public LockableToggleButton
{
public:
    RandomizableToggleButton();

    ParameterRandomizableStore* parameterStore = nullptr;
    RandomizableMap* lockMap = nullptr;

    static constexpr juce::uint32 randomizableTickColour = 0xFF00FFFF, lockedTickColour = 0xFFFFFFFF;

    /** With a lock map and an id: sets the property "randomizable" from the lock map (never from
        the parameter store). */
    void updateRandomizableProperty();

    /** The tick-disabled colour from the lock state: the lock map when set (with an id), else the
        parameter store, else randomizable. */
    void updateLockColour();

    /** The lock state as updateLockColour reads it. */
    bool isRandomizable() const;

    /** A release with the right button ends a right click and is swallowed. */
    void mouseUp (const juce::MouseEvent&) override;

private:
    void toggleLock() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RandomizableToggleButton)
};

} // namespace bo::gui
