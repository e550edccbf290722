#include "gui/art/X11ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace bo::gui
{

namespace
{
    // The framework's own X error handler ends the process on an unexpected error; while we read
    // the screen, errors are only noted.
    bool xErrorSeen = false;

    int noteXError (Display*, XErrorEvent*)
    {
        xErrorSeen = true;
        return 0;
    }

    /** Position of the lowest set bit and the width of a channel mask, to read any true-colour
        layout. */
    struct Channel
    {
        explicit Channel (unsigned long mask)
        {
            if (mask == 0)
                return;

            while ((mask & 1ul) == 0) { mask >>= 1; ++shift; }
            while ((mask & 1ul) != 0) { mask >>= 1; ++bits; }
        }

        std::uint32_t read (unsigned long pixel) const noexcept
        {
            if (bits == 0)
                return 0;

            const auto value = (std::uint32_t) ((pixel >> shift) & ((1ul << bits) - 1ul));
            return bits >= 8 ? value >> (bits - 8) : (value * 255u) / ((1u << bits) - 1u);
        }

        int shift = 0, bits = 0;
    };
}

bool captureX11Screen (int x, int y, int width, int height, std::uint32_t* pixels)
{
    if (width <= 0 || height <= 0 || pixels == nullptr)
        return false;

    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    const Window root = DefaultRootWindow (display);
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, root, &attributes);

    // XGetImage fails unless the whole rectangle lies on the root window: read the overlap only.
    const int left = std::max (x, 0), top = std::max (y, 0);
    const int right = std::min (x + width, attributes.width), bottom = std::min (y + height, attributes.height);
    bool ok = false;

    if (right > left && bottom > top)
    {
        XSync (display, False);
        xErrorSeen = false;
        auto* previousHandler = XSetErrorHandler (noteXError);
        XImage* image = XGetImage (display, root, left, top, (unsigned) (right - left), (unsigned) (bottom - top),
                                   AllPlanes, ZPixmap);
        XSync (display, False);
        XSetErrorHandler (previousHandler);

        if (image != nullptr && ! xErrorSeen)
        {
            const Channel red (image->red_mask), green (image->green_mask), blue (image->blue_mask);

            for (int row = top; row < bottom; ++row)
            {
                auto* line = pixels + (size_t) (row - y) * (size_t) width;

                for (int column = left; column < right; ++column)
                {
                    const auto p = XGetPixel (image, column - left, row - top);
                    line[column - x] = 0xff000000u | (red.read (p) << 16) | (green.read (p) << 8) | blue.read (p);
                }
            }

            ok = true;
        }

        if (image != nullptr)
            XDestroyImage (image);
    }

    XCloseDisplay (display);
    return ok;
}

} // namespace bo::gui
