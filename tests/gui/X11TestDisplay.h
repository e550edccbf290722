#pragma once

#include <cstdint>

namespace testutil
{

/** Fills the X11 root window of the default display with one colour (0xRRGGBB), so a screen
    capture of any uncovered point reads it. False without a display. */
bool fillX11RootWindow (std::uint32_t rgb);

/** Presses and releases the Escape key on the default display, as a user would (through the
    XTest extension); the window with the keyboard focus gets it. False without a display. */
bool pressX11EscapeKey();

/** Moves the pointer to a screen point (through the XTest extension). False without a display. */
bool moveX11Pointer (int x, int y);

/** Moves the pointer to a screen point and gives the keyboard focus to the root window, as happens
    when another program or the window system takes it from the program while the pointer is
    elsewhere. False without a display. */
bool moveX11FocusAway (int pointerX, int pointerY);

/** Moves the pointer to a screen point and clicks the left button there (x11::click). False
    without a display. */
bool clickX11MouseAt (int x, int y);

// Kept apart from the framework's headers because Xlib's macros clash with them.

} // namespace testutil
