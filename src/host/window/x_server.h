// What the X server behind a window can do, asked apart from the rest of the window's code,
// whose names Xlib's would clash with.
#pragma once

#include <SDL.h>

// Whether the window's X server cannot draw for a GPU at all: without DRI (Mesa's drivers) or
// NV-GLX (NVIDIA's), as in Xvfb, Xvnc or a remote desktop's server, OpenGL is drawn in software,
// so there is no point in loading it to ask. False for any other kind of display.
bool x_server_without_gpu(SDL_Window* window);
