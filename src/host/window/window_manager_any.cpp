// Without X11, SDL's video drivers (Wayland, KMS) always have something that makes windows
// fullscreen.
#include "host/window/window_manager.h"

bool has_window_manager(SDL_Window*) {
    return true;
}
