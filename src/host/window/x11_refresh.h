// SPDX-License-Identifier: GPL-2.0-or-later
// The refresh rate of the monitor a window is on, as the X server's RandR extension has its
// mode: to the hundredth of a hertz and more (59.94, not SDL's whole 60).
#pragma once

#include <SDL.h>

#include <optional>

// Nothing where the window is not an X11 one, the server has no RandR, or its mode has no
// timings (a virtual X server).
std::optional<double> x11_refresh_hz(SDL_Window* window);
