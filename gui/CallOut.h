#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace bo::gui::callout
{

/** Call-out boxes that stay open until the user closes them.

    launch shows a component in a modal juce::CallOutBox pointing at an area and returns the box.
    The box closes when the user closes it: Escape, a click on one of the program's windows outside
    the box, or the content's own close control calling CallOutBox::dismiss. The box and its content
    are deleted right after (on the next message), and a SafePointer to the box then reads null.

        auto& box = bo::gui::callout::launch (std::move (panel), knob.getScreenBounds(),
                                              bo::gui::callout::keepInsideFor (editor));

    Why not the framework's CallOutBox::launchAsynchronously: it also dismisses the box whenever a
    200 ms poll finds the process out of the foreground. On Linux the framework counts the process as
    foreground only while the X keyboard focus is in one of its windows, so a focus change the user
    did not make (to the root window on a desktop without a window manager, to another program's
    window) closed the box under the user's hands in the standalone program.

    Where the desktop can draw see-through windows, the box is a window of its own, like a popup
    menu. Where it cannot (an X server without a compositor draws the see-through margin and arrow
    black), keepInsideFor names a component to keep the box inside: the box is then a child of that
    component's window, fitted into the component, and drawn over it with its margin see-through.

    Message thread only. */

/** Null (a window of its own) where the desktop draws semi-transparent windows; else owner, the
    component a box opened for it should stay inside. */
juce::Component* keepInsideFor (juce::Component& owner);

/** Shows content (which the box owns from now on) in a box pointing at screenArea. keepInside
    null: the box is a window of its own on the display holding the area. Otherwise the box is a
    child of keepInside's top-level component and stays within keepInside's bounds. */
juce::CallOutBox& launch (std::unique_ptr<juce::Component> content, juce::Rectangle<int> screenArea,
                          juce::Component* keepInside = nullptr);

/** The area a box that launch made points at, in the coordinates of the box's parent (the
    screen's for a box of its own); empty for boxes made otherwise. The look and feel draws the
    arrow from it. */
juce::Rectangle<int> targetAreaOf (const juce::CallOutBox& box);

/** Closes a box that launch made and deletes it and its content at once, for an owner that goes
    away (an editor closing) or replaces the box. Not for the box's own controls: they call
    CallOutBox::dismiss, which closes it after the current event. Boxes made otherwise are left
    alone. */
void closeNow (juce::CallOutBox& box);

} // namespace bo::gui::callout
