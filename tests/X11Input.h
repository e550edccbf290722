#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <thread>

/** A user's hand and eye on the X display the desktop tests run on: clicks and key presses through
    the XTest extension (as xdotool sends them), and the colour of a screen point. Each call opens
    its own connection, so it does not disturb the framework's or a host's. Include it after the
    framework's and the test framework's headers: Xlib's macros clash with them. */
namespace testutil::x11
{
    template <typename Action>
    inline bool withDisplay (Action&& action)
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return false;

        action (display);
        XSync (display, False);
        XCloseDisplay (display);
        return true;
    }

    inline void pause (int ms) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); }

    /** Moves the pointer to the point (and waits a moment, as a hand does before it clicks). */
    inline bool move (int x, int y)
    {
        return withDisplay ([&] (Display* d)
        {
            XTestFakeMotionEvent (d, DefaultScreen (d), x, y, CurrentTime);
            XSync (d, False);
            pause (50);
        });
    }

    /** Presses (down) or releases a mouse button where the pointer is. */
    inline bool button (unsigned int which, bool down)
    {
        return withDisplay ([&] (Display* d) { XTestFakeButtonEvent (d, which, down ? True : False, CurrentTime); });
    }

    /** Moves the pointer to the point and clicks a mouse button there `clicks` times (a double
        click is two), with the keys given (XK_Control_L, XK_Alt_L, ...) held around the clicks. */
    inline bool clickWith (int x, int y, unsigned int which, int clicks, std::initializer_list<KeySym> held)
    {
        return withDisplay ([&] (Display* d)
        {
            XTestFakeMotionEvent (d, DefaultScreen (d), x, y, CurrentTime);
            XSync (d, False);
            pause (50);

            for (auto key : held)
                XTestFakeKeyEvent (d, XKeysymToKeycode (d, key), True, CurrentTime);

            for (int i = 0; i < clicks; ++i)
            {
                if (i > 0)
                    pause (80);

                XTestFakeButtonEvent (d, which, True, CurrentTime);
                XSync (d, False);
                pause (20);
                XTestFakeButtonEvent (d, which, False, CurrentTime);
                XSync (d, False);
            }

            for (auto key : held)
                XTestFakeKeyEvent (d, XKeysymToKeycode (d, key), False, CurrentTime);
        });
    }

    /** Moves the pointer to the point and clicks the left button, with Ctrl held when asked. */
    inline bool click (int x, int y, bool withCtrl = false)
    {
        return withCtrl ? clickWith (x, y, 1, 1, { XK_Control_L }) : clickWith (x, y, 1, 1, {});
    }

    /** Presses and releases one key. */
    inline bool pressKey (KeySym key)
    {
        return withDisplay ([key] (Display* d)
        {
            const auto code = XKeysymToKeycode (d, key);
            XTestFakeKeyEvent (d, code, True, CurrentTime);
            XTestFakeKeyEvent (d, code, False, CurrentTime);
        });
    }

    inline bool pressEscape() { return pressKey (XK_Escape); }

    /** Types letters and digits, one key at a time, as a person types them. */
    inline bool typeText (const char* text)
    {
        for (auto* c = text; *c != 0; ++c)
        {
            const char name[2] = { *c, 0 };

            if (! pressKey (XStringToKeysym (name)))
                return false;

            pause (40);
        }

        return true;
    }

    /** The colour of a screen point as 0xffRRGGBB; 0 without a display. */
    inline std::uint32_t colourAt (int x, int y)
    {
        std::uint32_t result = 0;

        withDisplay ([&] (Display* d)
        {
            if (auto* image = XGetImage (d, DefaultRootWindow (d), x, y, 1, 1, AllPlanes, ZPixmap))
            {
                result = 0xff000000u | ((std::uint32_t) XGetPixel (image, 0, 0) & 0xffffffu);
                XDestroyImage (image);
            }
        });

        return result;
    }

    /** The brightness (red + green + blue) of a screen point; -1 without a display. */
    inline int brightnessAt (int x, int y)
    {
        const auto pixel = colourAt (x, y);

        if (pixel == 0)
            return -1;

        return (int) ((pixel >> 16) & 0xff) + (int) ((pixel >> 8) & 0xff) + (int) (pixel & 0xff);
    }

    /** Keeps calling turn (one turn of the host's loop) until done holds or the time is up. */
    inline bool turnUntil (const std::function<void()>& turn, const std::function<bool()>& done, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (! done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;

            turn();
        }

        return true;
    }

    /** The brightness of a screen point once it is above `atLeast`, turning the host's loop until
        it is (a window's first paint reaches the screen in its own time on a busy machine); the
        last brightness read when the time is up. */
    inline int brightnessOnceAbove (const std::function<void()>& turn, int x, int y, int atLeast, int timeoutMs)
    {
        const auto bright = [&] { return brightnessAt (x, y) > atLeast; };
        turnUntil (turn, bright, timeoutMs);
        return brightnessAt (x, y);
    }
}
