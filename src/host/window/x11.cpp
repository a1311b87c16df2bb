// SPDX-License-Identifier: GPL-2.0-or-later
// The X server through the connection SDL opened; Xlib's process-wide handlers (libX11 is the
// one SDL's X11 driver loads, so they are its too).
#include "host/window/x11.h"

#include <SDL_syswm.h>  // IWYU pragma: keep (SDL.h does not include it)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <initializer_list>
#include "host/program_name.h"

namespace {

// SDL's connection to the X server of `window`, or nullptr on another video driver.
::Display* x_connection(SDL_Window* window) {
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    return info.info.x11.display;
}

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
    constexpr char line[] =
        PROGRAM_NAME ": the display went away (the X server closed the connection)\n";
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

bool x_server_without_gpu(SDL_Window* window) {
    ::Display* display = x_connection(window);
    if (display == nullptr) {
        return false;
    }
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        if (XQueryExtension(display, extension, &opcode, &event, &error)) {
            return false;
        }
    }
    return true;
}

// An X window manager announces itself by the _NET_SUPPORTING_WM_CHECK property of the root
// window (the extended window manager hints).
bool has_window_manager(SDL_Window* window) {
    ::Display* display = x_connection(window);
    if (display == nullptr) {
        return true;
    }
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) {
        return false;
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &left, &data);
    const bool present = status == Success && type == XA_WINDOW && count == 1;
    if (data != nullptr) {
        XFree(data);
    }
    return present;
}

void guard_x11_faults() {
    install();
}

void watch_x11_faults(SDL_Window* window) {
    ::Display* display = x_connection(window);
    if (display == nullptr) {
        return;
    }
    watching = true;
    connection = display;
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
