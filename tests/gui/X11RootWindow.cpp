/*
 * Paints through a display connection of its own; XSync makes the server handle the requests
 * before that connection closes and the call returns.
 */
#include "X11RootWindow.h"

#include <X11/Xlib.h>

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

} // namespace testutil
