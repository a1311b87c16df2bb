// What the X server does to the window behind SDL's back: the server going away (killed, or
// our connection cut by `xdotool windowkill`) ends the program with one line and status 1
// instead of Xlib's messages and an exit() under the intro's thread; the window destroyed by
// another client counts as a close.
#pragma once

// Installs Xlib's error and I/O error handlers; call once SDL's X11 video driver is running.
void watch_x11_faults();

// Whether another client destroyed the window: true once, at the first call after it happened.
bool take_window_destroyed();
