// Xlib's process-wide handlers; libX11 is the one SDL's X11 driver loads, so they are its too.
#include "host/window/x11_faults.h"

#include <SDL_syswm.h>  // IWYU pragma: keep (SDL.h does not include it)
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<bool> destroyed{false};
std::atomic<bool> reported{false};  // every later request on it fails too; it is one close

// A request on a window that is no more: someone else destroyed it. Other errors are SDL's to
// survive, as its own handler would let it.
int on_error(::Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        destroyed.store(true);
    }
    return 0;
}

// Xlib exits after this returns, while the intro's thread runs; nothing is left to hand back
// on a display that is gone, so the program ends here.
int on_io_error(::Display*) {
    constexpr char line[] = "intro: the display went away (the X server closed the connection)\n";
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line, sizeof line - 1);
    ::_exit(1);
}

bool watching = false;
::Display* connection = nullptr;  // SDL's, which it closes at SDL_Quit

void install() {
    XSetErrorHandler(on_error);
    XSetIOErrorHandler(on_io_error);
}

}  // namespace

void guard_x11_faults() {
    install();
}

void watch_x11_faults(SDL_Window* window) {
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    watching = true;
    connection = info.info.x11.display;
    install();
}

void settle_x11_faults() {
    if (watching) {
        install();
        XSync(connection, False);
        watching = false;
    }
}

bool take_window_destroyed() {
    if (watching) {
        install();
    }
    return destroyed.load() && !reported.exchange(true);
}
