#include "X11TestDisplay.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace testutil
{

bool fillX11RootWindow (std::uint32_t rgb)
{
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    const Window root = DefaultRootWindow (display);
    XSetWindowBackground (display, root, rgb);
    XClearWindow (display, root);
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}

bool pressX11EscapeKey()
{
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    const auto code = XKeysymToKeycode (display, XK_Escape);
    XTestFakeKeyEvent (display, code, True, CurrentTime);
    XTestFakeKeyEvent (display, code, False, CurrentTime);
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}

bool clickX11MouseAt (int x, int y)
{
    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}

} // namespace testutil
