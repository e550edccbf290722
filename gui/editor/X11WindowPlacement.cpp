#include "gui/editor/X11WindowPlacement.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace bo::gui::x11
{

namespace
{
    // The framework's own X error handler ends the process on an unexpected error; a window that
    // goes away while it is measured must only make the measurement fail.
    bool xErrorSeen = false;

    int noteXError (Display*, XErrorEvent*)
    {
        xErrorSeen = true;
        return 0;
    }

    /** A connection of its own to the default display, with errors noted instead of fatal. */
    class Connection
    {
    public:
        Connection() : display (XOpenDisplay (nullptr))
        {
            if (display != nullptr)
            {
                xErrorSeen = false;
                previousHandler = XSetErrorHandler (noteXError);
            }
        }

        ~Connection()
        {
            if (display == nullptr)
                return;

            XSync (display, False);
            XSetErrorHandler (previousHandler);
            XCloseDisplay (display);
        }

        /** False once any request since the connection opened has failed. */
        bool good() const
        {
            if (display == nullptr)
                return false;

            XSync (display, False);
            return ! xErrorSeen;
        }

        Display* const display;

    private:
        int (*previousHandler) (Display*, XErrorEvent*) = nullptr;

        Connection (const Connection&) = delete;
        Connection& operator= (const Connection&) = delete;
    };

    struct Property
    {
        bool present = false;
        std::vector<long> values;
    };

    /** A window property: whether the window has it (of any type), and up to maxItems of its
        32-bit items when it is of the given type (CARDINAL, WINDOW). */
    Property readProperty (Display* display, Window window, const char* name, Atom type, long maxItems)
    {
        Property property;
        const auto atom = XInternAtom (display, name, True);

        if (atom == None)
            return property;

        Atom actualType = None;
        int actualFormat = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;

        property.present = XGetWindowProperty (display, window, atom, 0, maxItems, False, AnyPropertyType, &actualType,
                                               &actualFormat, &count, &remaining, &data) == Success
                           && actualType != None;

        if (property.present && data != nullptr && actualFormat == 32 && actualType == type)
        {
            // Xlib hands 32-bit items out as longs.
            const auto* items = reinterpret_cast<const long*> (data);
            property.values.assign (items, items + count);
        }

        if (data != nullptr)
            XFree (data);

        return property;
    }

    /** The window's area on the screen; with its X border when withBorder is set. */
    bool screenRectOf (Display* display, Window window, bool withBorder, ScreenRect& rect)
    {
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display, window, &attributes) == 0)
            return false;

        int x = 0, y = 0;
        Window child = None;

        if (! XTranslateCoordinates (display, window, attributes.root, 0, 0, &x, &y, &child))
            return false;

        const auto b = withBorder ? attributes.border_width : 0;
        rect = { x - b, y - b, attributes.width + 2 * b, attributes.height + 2 * b };
        return true;
    }

    ScreenRect unionOf (const ScreenRect& a, const ScreenRect& b)
    {
        const auto left = std::min (a.x, b.x), top = std::min (a.y, b.y);
        const auto right = std::max (a.x + a.width, b.x + b.width), bottom = std::max (a.y + a.height, b.y + b.height);
        return { left, top, right - left, bottom - top };
    }
}

bool measureWindow (unsigned long windowId, WindowPlacement& placement)
{
    if (windowId == 0)
        return false;

    Connection connection;
    auto* display = connection.display;

    if (display == nullptr)
        return false;

    // The chain of windows from this one up to the child of the root window (a window manager's
    // frame, or the top-level window itself when nothing reparented it).
    std::vector<Window> chain { (Window) windowId };

    for (int depth = 0; depth < 64; ++depth)
    {
        Window root = None, parent = None, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, chain.back(), &root, &parent, &children, &count) == 0)
            return false;

        if (children != nullptr)
            XFree (children);

        if (parent == None || parent == root)
            break;

        chain.push_back (parent);
    }

    // The managed top-level window is the one carrying WM_STATE (set by the window manager on
    // the windows it manages); without a window manager, the outermost one.
    auto topLevel = chain.back();

    for (auto w : chain)
    {
        if (readProperty (display, w, "WM_STATE", AnyPropertyType, 1).present)
        {
            topLevel = w;
            break;
        }
    }

    WindowPlacement measured;

    if (! screenRectOf (display, (Window) windowId, false, measured.window)
        || ! screenRectOf (display, topLevel, false, measured.topLevel)
        || ! screenRectOf (display, chain.back(), true, measured.outer))
        return false;

    // A window manager that draws its frame without reparenting only announces the frame's size.
    const auto extents = readProperty (display, topLevel, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4).values;

    if (extents.size() == 4)
    {
        const auto left = (int) extents[0], right = (int) extents[1], top = (int) extents[2], bottom = (int) extents[3];
        const ScreenRect framed { measured.topLevel.x - left, measured.topLevel.y - top,
                                  measured.topLevel.width + left + right, measured.topLevel.height + top + bottom };
        measured.outer = unionOf (measured.outer, framed);
    }

    if (! connection.good())
        return false;

    placement = measured;
    return true;
}

bool readWorkArea (ScreenRect& area)
{
    Connection connection;
    auto* display = connection.display;

    if (display == nullptr)
        return false;

    const auto root = DefaultRootWindow (display);
    const auto areas = readProperty (display, root, "_NET_WORKAREA", XA_CARDINAL, 4 * 64).values;
    const auto desktop = readProperty (display, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL, 1).values;
    const auto index = desktop.empty() ? (size_t) 0 : (size_t) std::max (0L, desktop[0]);

    if (! connection.good() || areas.size() < 4 * (index + 1))
        return false;

    area = { (int) areas[4 * index], (int) areas[4 * index + 1], (int) areas[4 * index + 2], (int) areas[4 * index + 3] };
    return area.width > 0 && area.height > 0;
}

bool windowManagerRunning()
{
    Connection connection;
    auto* display = connection.display;

    if (display == nullptr)
        return false;

    // The window manager names a window of its own on the root window and on that window itself;
    // a stale property left by one that has gone names a window that no longer exists.
    const auto check = readProperty (display, DefaultRootWindow (display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1).values;

    if (check.empty() || check[0] == 0)
        return false;

    const auto own = readProperty (display, (Window) check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1).values;
    return connection.good() && own.size() == 1 && own[0] == check[0];
}

} // namespace bo::gui::x11
