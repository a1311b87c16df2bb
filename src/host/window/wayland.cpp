// SPDX-License-Identifier: GPL-2.0-or-later
// One look at the compositor's globals, through libwayland (the library SDL's Wayland driver
// loads, so the log handler is its too).
#include "host/window/wayland.h"

#include <SDL.h>
#include <SDL_syswm.h>  // IWYU pragma: keep (SDL.h does not include it)
#include <wayland-client.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

void keep_quiet(const char*, va_list) {}

struct Globals {
    bool seat = false;
};

void on_global(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0) {
        static_cast<Globals*>(data)->seat = true;
    }
}

void on_global_remove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registry_listener = {on_global, on_global_remove};

// SDL's Wayland driver before 2.30 dereferences the seat's state while it starts, so on a
// compositor without one (a headless or kiosk compositor with no input device) it crashes.
bool sdl_needs_a_seat() {
    SDL_version version{};
    SDL_GetVersion(&version);
    return SDL_VERSIONNUM(version.major, version.minor, version.patch) < SDL_VERSIONNUM(2, 30, 0);
}

}  // namespace

void quiet_wayland_messages() {
    wl_log_set_handler_client(keep_quiet);
}

std::string wayland_compositor_problem() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        const char* named = std::getenv("WAYLAND_DISPLAY");
        return named != nullptr && *named != '\0'
                   ? "no Wayland compositor answers at WAYLAND_DISPLAY=" + std::string(named)
                   : "no Wayland compositor answers";
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &globals);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered) {
        return "the Wayland compositor did not answer";
    }
    if (!globals.seat && sdl_needs_a_seat()) {
        return "the Wayland compositor has no keyboard or pointer, where this SDL cannot open a "
               "window";
    }
    return "";
}

bool wayland_connection_lost(SDL_Window* window) {
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) {
        return false;
    }
    return wl_display_get_error(info.info.wl.display) != 0;
}
