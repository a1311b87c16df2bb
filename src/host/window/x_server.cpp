// The X server's extensions, through the display connection SDL opened.
#include "host/window/x_server.h"

#include <SDL_syswm.h>  // IWYU pragma: keep (SDL.h does not include it)

#include <initializer_list>

bool x_server_without_gpu(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        if (XQueryExtension(info.info.x11.display, extension, &opcode, &event, &error)) {
            return false;
        }
    }
    return true;
}
