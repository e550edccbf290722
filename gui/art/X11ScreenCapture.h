#pragma once

#include <cstdint>

namespace bo::gui
{

/** Copies the screen rectangle (x, y, width, height) of the default X11 display's root window into
    pixels (one 0xAARRGGBB value per pixel, rows top-down, width values per row), with alpha 0xFF:
    the root window has no alpha channel. The part of the rectangle outside the screen is left as
    it was. False, with the pixels untouched, when there is no display or the server refuses.

    Kept apart from the framework's headers because Xlib's macros clash with them. */
bool captureX11Screen (int x, int y, int width, int height, std::uint32_t* pixels);

} // namespace bo::gui
