#pragma once

// The framework's headers first: Xlib's macros clash with them.
#include <juce_graphics/juce_graphics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

/** What a test host reads from the X server: the screen as a picture, and where a window stands
    on the screen with the window manager's frame. */
namespace hosttest
{
    /** The whole screen's area. */
    inline juce::Rectangle<int> rootArea (Display* display)
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, DefaultRootWindow (display), &attributes);
        return { 0, 0, attributes.width, attributes.height };
    }

    /** The whole screen as an image, read from the X server. */
    inline juce::Image grabScreen()
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return {};

        const auto root = DefaultRootWindow (display);
        const auto screen = rootArea (display);
        auto* xImage = XGetImage (display, root, 0, 0, (unsigned int) screen.getWidth(), (unsigned int) screen.getHeight(),
                                  AllPlanes, ZPixmap);
        juce::Image image;

        if (xImage != nullptr)
        {
            image = juce::Image (juce::Image::RGB, screen.getWidth(), screen.getHeight(), false);

            for (int y = 0; y < screen.getHeight(); ++y)
                for (int x = 0; x < screen.getWidth(); ++x)
                    image.setPixelAt (x, y, juce::Colour ((juce::uint32) XGetPixel (xImage, x, y) | 0xff000000u));

            XDestroyImage (xImage);
        }

        XCloseDisplay (display);
        return image;
    }

    /** Writes the screen to a PNG in the host tests' output folder; false when that fails. */
    inline bool saveScreen (const juce::String& fileName)
    {
        const auto shot = grabScreen();
        const auto file = juce::File (VELLICOR_HOST_OUTPUT_DIR).getChildFile (fileName);
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        return shot.isValid() && out.openedOk() && png.writeImageToStream (shot, out);
    }

    /** Where a window stands on the screen: its own area, or with its frame, that of its outermost
        ancestor below the root window (where a window manager puts its frame). */
    inline juce::Rectangle<int> screenRectOf (unsigned long window, bool withFrame)
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return {};

        auto w = (Window) window;

        for (int depth = 0; withFrame && depth < 64; ++depth)
        {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;

            if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
                break;

            if (children != nullptr)
                XFree (children);

            if (parent == 0 || parent == root)
                break;

            w = parent;
        }

        XWindowAttributes attributes {};
        int x = 0, y = 0;
        Window child = 0;
        juce::Rectangle<int> rect;

        if (XGetWindowAttributes (display, w, &attributes) != 0
            && XTranslateCoordinates (display, w, attributes.root, 0, 0, &x, &y, &child))
        {
            const auto b = withFrame ? attributes.border_width : 0;
            rect = { x - b, y - b, attributes.width + 2 * b, attributes.height + 2 * b };
        }

        XCloseDisplay (display);
        return rect;
    }

    /** True while a window manager runs (it names its own window on the root window). */
    inline bool windowManagerRunning()
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return false;

        const auto atom = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", True);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        const auto found = atom != 0
                           && XGetWindowProperty (display, DefaultRootWindow (display), atom, 0, 1, False, XA_WINDOW, &type,
                                                  &format, &count, &remaining, &data) == Success
                           && count == 1;

        if (data != nullptr)
            XFree (data);

        XCloseDisplay (display);
        return found;
    }

    namespace detail
    {
        /** The viewable windows below a window, depth first (a window manager puts each client
            window into a frame of its own), each with its name and whether it bypasses the window
            manager (menus and tooltips do). */
        template <typename Visit>
        void visitViewable (Display* display, Window window, int depth, Visit&& visit)
        {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;

            if (depth > 4 || XQueryTree (display, window, &root, &parent, &children, &count) == 0)
                return;

            for (unsigned int i = 0; i < count; ++i)
            {
                XWindowAttributes attributes {};

                if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                    continue;

                // The framework writes titles as UTF-8 text, which XFetchName does not return.
                XTextProperty title {};
                juce::String name;

                if (XGetWMName (display, children[i], &title) != 0 && title.value != nullptr)
                {
                    name = juce::String::fromUTF8 (reinterpret_cast<const char*> (title.value), (int) title.nitems);
                    XFree (title.value);
                }

                visit (children[i], name, depth == 0 && attributes.override_redirect,
                       juce::Rectangle<int> (attributes.x, attributes.y, attributes.width, attributes.height));

                visitViewable (display, children[i], depth + 1, visit);
            }

            if (children != nullptr)
                XFree (children);
        }
    }

    /** The first viewable window of that title on the screen (a host's or a plug-in's), 0 when
        none shows. */
    inline unsigned long windowNamed (const juce::String& title)
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return 0;

        unsigned long found = 0;
        detail::visitViewable (display, DefaultRootWindow (display), 0, [&] (Window w, const juce::String& name, bool, juce::Rectangle<int>)
        {
            if (found == 0 && name == title)
                found = (unsigned long) w;
        });

        XCloseDisplay (display);
        return found;
    }

    /** How many tooltips show: windows on the screen without a title that bypass the window
        manager (a drop-down list does too, but is titled "menu"; a window manager keeps a tiny one
        off the screen). */
    inline int tooltipsShowing()
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return 0;

        int count = 0;
        detail::visitViewable (display, DefaultRootWindow (display), 0, [&] (Window, const juce::String& name, bool bypassesManager, juce::Rectangle<int> area)
        {
            if (bypassesManager && name.isEmpty() && area.getWidth() > 4 && area.getHeight() > 4 && area.getRight() > 0 && area.getBottom() > 0)
                ++count;
        });

        XCloseDisplay (display);
        return count;
    }

    /** The part of the screen windows may use: the window manager's work area, else the screen. */
    inline juce::Rectangle<int> usableArea()
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return {};

        const auto root = DefaultRootWindow (display);
        auto area = rootArea (display);

        const auto atom = XInternAtom (display, "_NET_WORKAREA", True);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;

        if (atom != 0 && XGetWindowProperty (display, root, atom, 0, 4, False, XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success
            && count == 4 && format == 32)
        {
            const auto* v = reinterpret_cast<const long*> (data);
            area = { (int) v[0], (int) v[1], (int) v[2], (int) v[3] };
        }

        if (data != nullptr)
            XFree (data);

        XCloseDisplay (display);
        return area;
    }
}
