// SPDX-License-Identifier: GPL-2.0-or-later
// What the window asks of the X server and what the X server does to it behind SDL's back, in
// one place, since only here are Xlib's names in scope. On another video driver (Wayland, the
// tests' dummy) each answer is the plain one.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/drawing/window_pixels.h"
#include "host/options.h"
#include "host/png/png_decoder.h"

// Whether the window's X server cannot draw for a GPU at all: without DRI (Mesa's drivers) or
// NV-GLX (NVIDIA's), as in Xvfb, Xvnc or a remote desktop's server, OpenGL is drawn in software,
// so there is no point in loading it to ask. False for any other kind of display.
bool x_server_without_gpu(SDL_Window* window);

// Offers the window manager every one of `icons` (_NET_WM_ICON), where SDL offers one, so that
// each place picks the size drawn for it. Nothing on another video driver.
void offer_x11_icons(SDL_Window* window, const std::vector<RgbaImage>& icons);

// Sets the window's title. On X11 SDL would write the UTF-8 bytes into WM_NAME, whose STRING
// is Latin-1, and leave _NET_WM_NAME alone whenever Xlib cannot convert in the program's C
// locale: so both are written here, _NET_WM_NAME (what desktops of the extended hints show) in
// UTF-8 and WM_NAME as `latin1_title` spells it. Elsewhere SDL sets it as it is.
void set_window_title(SDL_Window* window, const std::string& title);

// `utf8` in Latin-1 for WM_NAME: a character Latin-1 has as its byte, a dash it lacks as '-',
// anything else (a C1 control, a character beyond it, a byte that is not UTF-8) as '?'. With
// `highest` 0x7F, the same in plain ASCII.
std::string latin1_title(std::string_view utf8, char32_t highest = 0xFF);

// Whether a window manager looks after the window. Fullscreen is a request to the window
// manager; with none (a bare X server, a kiosk), nobody would resize the window, so the window
// does it itself. Other video drivers always have a compositor.
bool has_window_manager(SDL_Window* window);

// The X server going away (killed, or our connection cut by `xdotool windowkill`) ends the
// program with one line and status 1 instead of Xlib's messages and an exit() under the intro's
// thread; the window destroyed by another client counts as a close.
//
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

// The window's pixels in memory shared with the X server (MIT-SHM), on a connection of our own
// so that the server's word that it has copied them (a completion event) comes to us and not to
// SDL: the changed rectangles go in one request, and nothing waits for a round trip. Nullptr
// on another video driver, or where the server cannot share memory with us (a remote display,
// a server without the extension, a visual that is not 32-bit RGB).
std::unique_ptr<WindowPixels> x11_shared_pixels(SDL_Window* window);

// The size of a window's drawable area now, as whoever watches the window knows it.
using WindowSizeNow = std::function<WindowSize()>;

// The pixels of any window on the display `display_name` (one SDL did not make: a
// screensaver's), whose size `size_now` tells: shared as above, or else sent through the
// connection. Nullptr when the window's visual is not 32-bit RGB or the display cannot be had.
std::unique_ptr<WindowPixels> x11_window_pixels(const char* display_name, unsigned long window,
                                                WindowSizeNow size_now);
