#pragma once

#include <cstdint>

namespace testutil
{

/** Fills the X11 root window of the default display with one colour (0xRRGGBB), so a screen
    capture of any uncovered point reads it. False without a display. Kept apart from the
    framework's headers because Xlib's macros clash with them. */
bool fillX11RootWindow (std::uint32_t rgb);

} // namespace testutil
