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

/** Moves the mouse pointer to the screen point and clicks the left button there, as a user would
    (through the XTest extension). False without a display. */
bool clickX11MouseAt (int x, int y);

// Kept apart from the framework's headers because Xlib's macros clash with them.

} // namespace testutil
