// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop window's pixels for the processor's drawing: shared with the X server where it
// can (our own MIT-SHM image, see x11.h), else SDL's window surface.
#pragma once

#include <SDL.h>

#include <memory>

#include "host/drawing/window_pixels.h"

// SDL's window surface: on X11 without MIT-SHM a put and a round trip to the X server each
// update, but it works on every video driver.
std::unique_ptr<WindowPixels> sdl_surface_pixels(SDL_Window* window);

// The cheapest way to the window's pixels this display has.
std::unique_ptr<WindowPixels> window_pixels(SDL_Window* window);
