/*
 * Drives the pointer, keyboard focus and root window from tests by handing short Xlib and XTest
 * calls to withDisplay or to x11 helpers, whose result each function returns.
 */
#include "X11TestDisplay.h"

#include "X11Input.h"

namespace testutil
{
using x11::withDisplay;

bool fillX11RootWindow (std::uint32_t rgb)
{
    return withDisplay ([rgb] (Display* display)
    {
        const Window root = DefaultRootWindow (display);
        // Setting the background paints nothing by itself; the clear after it is what brings the
        // colour to the screen.
        XSetWindowBackground (display, root, rgb);
        XClearWindow (display, root);
    });
}

bool pressX11EscapeKey()
{
    return x11::pressEscape();
}

bool moveX11Pointer (int x, int y)
{
    return withDisplay ([x, y] (Display* display) { XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime); });
}

bool moveX11FocusAway (int pointerX, int pointerY)
{
    return withDisplay ([pointerX, pointerY] (Display* display)
    {
        XTestFakeMotionEvent (display, DefaultScreen (display), pointerX, pointerY, CurrentTime);
        XSetInputFocus (display, DefaultRootWindow (display), RevertToNone, CurrentTime);
    });
}

bool clickX11MouseAt (int x, int y)
{
    return x11::click (x, y);
}

} // namespace testutil
