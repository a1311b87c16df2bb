// What the X server does to the window behind SDL's back: the server going away (killed, or
// our connection cut by `xdotool windowkill`) ends the program with one line and status 1
// instead of Xlib's messages and an exit() under the intro's thread; the window destroyed by
// another client counts as a close.
#pragma once

#include <SDL.h>

// Installs the handlers now, before there is a window to watch: a window is on the screen, for
// anyone to kill, from the moment SDL makes it, before the renderer is ready. Call as soon as
// SDL's video has started, and again as soon as the window is made.
void guard_x11_faults();

// Installs Xlib's error and I/O error handlers when `window` is on X11; call once it is made,
// since SDL's X11 driver and GL set handlers of their own on the way.
void watch_x11_faults(SDL_Window* window);

// Whether another client destroyed the window: true once, at the first call after it happened.
// Call it from the event loop: it also puts the handlers back, since SDL's X11 driver and GL
// replace them now and then (always on this thread, so never while theirs are in use).
bool take_window_destroyed();

// Collects the errors still on their way (the window destroyed twice) with our handlers: call
// before SDL_Quit, which puts Xlib's own back before it closes the connection.
void settle_x11_faults();
