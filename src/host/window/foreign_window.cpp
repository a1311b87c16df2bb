// SPDX-License-Identifier: GPL-2.0-or-later
// Another program's X window: its events on a connection of our own, and the processor's drawing
// into its pixels (src/host/window/x11.cpp shares them with the server).
#include "host/window/foreign_window.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/drawing/processor_drawing.h"
#include "host/interrupt_requests.h"
#include "host/live/run_live.h"
#include "host/report.h"
#include "host/window/run_window.h"
#include "host/window/sdl_handles.h"
#include "host/window/x11.h"

namespace {

std::string hex_id(std::uint32_t window) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", window);
    return text;
}

// A window that is not there is our answer to give, not a fault of the run: its error is taken
// by a handler of our own for the length of the look.
std::atomic<bool> lookup_failed{false};

int note_lookup_failure(::Display*, XErrorEvent*) {
    lookup_failed.store(true);
    return 0;
}

// The window's size, and from now on its changes, or why it cannot be watched.
std::string watch(::Display* display, Window window, WindowSize& size) {
    lookup_failed.store(false);
    XSetErrorHandler(note_lookup_failure);
    XWindowAttributes attributes{};
    const bool found = XGetWindowAttributes(display, window, &attributes) != 0;
    if (found) {
        // Not the keys or the buttons: another program owns the window, and they are its.
        XSelectInput(display, window, StructureNotifyMask | ExposureMask);
    }
    XSync(display, False);
    guard_x11_faults();
    if (!found || lookup_failed.load()) {
        return "there is no window " + hex_id(static_cast<std::uint32_t>(window)) + " on " +
               DisplayString(display);
    }
    size = {attributes.width, attributes.height};
    return "";
}

}  // namespace

struct ForeignWindowDisplay::Events {
    explicit Events(::Display* display_) : display(display_) {}
    Events(const Events&) = delete;
    Events& operator=(const Events&) = delete;
    ~Events() { XCloseDisplay(display); }
    ::Display* display;
};

ForeignWindowPlace foreign_window_place(const Options& options) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        throw WindowError(std::string(options.window_id ? "--window-id" : "--root") +
                          " draws on an X display, and DISPLAY is not set");
    }
    ForeignWindowPlace place{display, options.window_id.value_or(0)};
    // XScreenSaver's settings add --window-id for their preview to a command line that says
    // --root: the window named wins, as with XScreenSaver's own screensavers.
    if (options.root && !options.window_id) {
        const char* saver = std::getenv("XSCREENSAVER_WINDOW");
        if (saver != nullptr && *saver != '\0') {
            const auto id = parse_window_id(saver);
            if (!id) {
                throw WindowError("XSCREENSAVER_WINDOW is no X window's id: '" + visible(saver) +
                                  "'");
            }
            place.window = *id;
        }
    }
    return place;
}

ForeignWindowDisplay::ForeignWindowDisplay(const Options& options, const ForeignWindowPlace& place)
    : options_(options) {
    guard_x11_faults();  // the X server going away is one line, the window destroyed a close
    ::Display* display = XOpenDisplay(place.display_name.c_str());
    if (display == nullptr) {
        throw WindowError("cannot open the display " + visible(place.display_name));
    }
    events_ = std::make_unique<Events>(display);
    const Window window = place.window != 0 ? place.window : DefaultRootWindow(display);
    window_ = static_cast<std::uint32_t>(window);
    if (const std::string problem = watch(display, window, size_); !problem.empty()) {
        throw WindowError(problem);
    }
    auto pixels = x11_window_pixels(place.display_name.c_str(), window, [this] { return size_; });
    if (!pixels) {
        throw WindowError("cannot draw in the window " + hex_id(window_) +
                          ": its pixels are not 32-bit RGB");
    }
    drawing_ = std::make_unique<ProcessorDrawing>(std::move(pixels), options_.look);
}

ForeignWindowDisplay::~ForeignWindowDisplay() {
    hand_back();
}

Layout ForeignWindowDisplay::layout() const {
    return layout_for(size_.width, size_.height, options_.aspect, options_.integer_scale);
}

// Nothing is typed here, so the wait is for the wake pipe and the window's events alone.
UserRequests ForeignWindowDisplay::take_events(const Waiting& waiting, KeyQueue&) {
    UserRequests requests;
    ::Display* display = events_->display;
    if (XPending(display) == 0) {
        pollfd ready[] = {{waiting.wake_descriptor, POLLIN, 0},
                          {ConnectionNumber(display), POLLIN, 0}};
        ::poll(ready, 2, static_cast<int>(waiting.timeout.count()));
    }
    bool redraw = false;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
            case ConfigureNotify:
                if (event.xconfigure.window == window_ &&
                    (event.xconfigure.width != size_.width ||
                     event.xconfigure.height != size_.height)) {
                    size_ = {event.xconfigure.width, event.xconfigure.height};
                    redraw = true;
                }
                break;
            case Expose:
                redraw = redraw || event.xexpose.count == 0;
                break;
            case DestroyNotify:
                if (event.xdestroywindow.window == window_) {
                    ++requests.closes;
                }
                break;
            default:
                break;
        }
    }
    if (take_window_destroyed()) {
        ++requests.closes;
    }
    if (redraw && drawn_ && requests.closes == 0) {
        drawing_->redraw(layout());
    }
    return requests;
}

bool ForeignWindowDisplay::show(const StoredPicture& picture) {
    drawing_->draw(picture, layout());
    drawn_ = true;
    return true;
}

void ForeignWindowDisplay::hand_back() {
    drawing_.reset();
    events_.reset();
}

int run_foreign_window(const Options& options) {
    install_live_display_handlers();  // a SIGTERM while the window is looked at counts already
    LiveOutcome outcome;
    // No terminal to print the credit to, should the intro end by itself (--frames).
    std::FILE* nowhere = std::fopen("/dev/null", "w");
    try {
        ForeignWindowDisplay display(options, foreign_window_place(options));
        outcome = run_live(options, display, nowhere != nullptr ? nowhere : stdout);
    } catch (const WindowError& failure) {
        outcome.error = failure.what();
    }
    if (nowhere != nullptr) {
        std::fclose(nowhere);
    }
    if (!outcome.error.empty()) {
        return report_failure(exit_failure, outcome.error);
    }
    // Ended as a screensaver is, by its signal, which is no failure; xscreensaver does not look
    // at the status, a shell or a wrapper script would.
    return outcome.handed_back ? outcome.exit_code : 0;
}
