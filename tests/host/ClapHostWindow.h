#pragma once

#include "ClapHost.h"

// Xlib's macros: include this after the framework's and the test framework's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

/** A CLAP host's own top-level X window, into which the plug-in's editor embeds. */
namespace claphost
{
    // Like any desktop host, install an X error handler that logs and carries on. The virtual
    // display runs no window manager, so window-manager atoms the framework looks up are missing
    // there and a few of its requests fail harmlessly; Xlib's default handler would end the process.
    inline int xErrors = 0;

    inline int logXError (Display*, XErrorEvent*)
    {
        ++xErrors;
        return 0;
    }

    struct HostWindow
    {
        /** A top-level window at the given place and size, asked for as a host asks (a window
            manager then puts its frame around it). */
        HostWindow (int x = 0, int y = 0, unsigned int width = 1600, unsigned int height = 1000)
        {
            if (display == nullptr)
                return;

            XSetErrorHandler (logXError);

            window = XCreateSimpleWindow (display, DefaultRootWindow (display), x, y, width, height, 0, 0, 0);
            XStoreName (display, window, "CLAP host");

            if (auto* hints = XAllocSizeHints())
            {
                hints->flags = USPosition | USSize;
                hints->x = x;
                hints->y = y;
                hints->width = (int) width;
                hints->height = (int) height;
                XSetWMNormalHints (display, window, hints);
                XFree (hints);
            }

            XMapWindow (display, window);
            XSync (display, False);
        }

        /** Takes the size the plug-in asked for, as a host answering its resize request does. */
        void resize (unsigned int width, unsigned int height) const
        {
            XResizeWindow (display, window, width, height);
            XSync (display, False);
        }

        ~HostWindow()
        {
            if (display == nullptr)
                return;

            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }

        unsigned int numChildren() const
        {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            XSync (display, False);
            XQueryTree (display, window, &root, &parent, &children, &count);

            if (children != nullptr)
                XFree (children);

            return count;
        }

        static Display* openDisplay()
        {
            // Hosts make Xlib thread-safe before anything else: plug-ins draw from threads of their own.
            XInitThreads();

            // A freshly started virtual display may refuse the first connections for a moment.
            for (int attempt = 0; attempt < 50; ++attempt)
            {
                if (auto* d = XOpenDisplay (nullptr))
                    return d;

                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }

            return nullptr;
        }

        /** A left-button drag from a point of the host window by (dx, dy), through the XTest extension. */
        void drag (int x, int y, int dx, int dy) const
        {
            XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime);
            XTestFakeButtonEvent (display, 1, True, CurrentTime);
            XSync (display, False);
            std::this_thread::sleep_for (std::chrono::milliseconds (30));
            XTestFakeMotionEvent (display, DefaultScreen (display), x + dx, y + dy, CurrentTime);
            XSync (display, False);
            std::this_thread::sleep_for (std::chrono::milliseconds (30));
            XTestFakeButtonEvent (display, 1, False, CurrentTime);
            XSync (display, False);
        }

        Display* display = openDisplay();
        Window window = 0;
    };

    /** A few host main-loop turns: timers, then one audio block, keeping the plug-in's output events. */
    inline void runHostLoop (Host& host, Instance& plugin, int turns, OutputEvents* events = nullptr)
    {
        for (int i = 0; i < turns; ++i)
        {
            host.fireTimers (plugin.plugin);
            plugin.process (256, nullptr, events);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }
}
