// Whether a window manager looks after the window. Fullscreen is a request to the window
// manager; with none (a bare X server, a kiosk), nobody would resize the window, so the window
// does it itself.
#pragma once

#include <SDL.h>

bool has_window_manager(SDL_Window* window);
