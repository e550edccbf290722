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
    /** The whole screen as an image, read from the X server. */
    inline juce::Image grabScreen()
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return {};

        const auto root = DefaultRootWindow (display);
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, root, &attributes);
        auto* xImage = XGetImage (display, root, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height,
                                  AllPlanes, ZPixmap);
        juce::Image image;

        if (xImage != nullptr)
        {
            image = juce::Image (juce::Image::RGB, attributes.width, attributes.height, false);

            for (int y = 0; y < attributes.height; ++y)
                for (int x = 0; x < attributes.width; ++x)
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
}
