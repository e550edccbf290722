#pragma once

namespace bo::gui::x11
{

/** A rectangle of the X screen in physical pixels, relative to the root window. */
struct ScreenRect
{
    int x = 0, y = 0, width = 0, height = 0;
};

/** Where a window stands on the X screen.

    A window manager usually reparents the top-level window it manages into a frame window of its
    own (title bar, borders): outer is everything on screen, that frame included. A plug-in's window
    sits inside a host's top-level window; the top-level window is the one the window manager
    manages (it carries WM_STATE), or the outermost window when none runs. */
struct WindowPlacement
{
    ScreenRect window;    ///< the window itself
    ScreenRect topLevel;  ///< the top-level window that holds it, without the frame
    ScreenRect outer;     ///< what the top-level window takes on the screen, frame included
};

/** Measures the window with the given X11 id (a component peer's native handle) on the default
    display. False without a display, or when the window is gone. */
bool measureWindow (unsigned long windowId, WindowPlacement& placement);

/** The window manager's work area of the current desktop (what panels and docks leave free);
    false when no window manager publishes one. */
bool readWorkArea (ScreenRect& area);

/** True while a window manager runs on the default display (one that announces itself on the
    root window, as every current one does). */
bool windowManagerRunning();

// Kept apart from the framework's headers because Xlib's macros clash with them.

} // namespace bo::gui::x11
