// SPDX-License-Identifier: GPL-2.0-or-later
// One NotifyMSC outstanding at a time, each answered by the refresh after the last one told.
#include "host/window/x11_present.h"

#include <SDL_syswm.h>  // IWYU pragma: keep (SDL.h does not include it)
#include <X11/Xlib.h>
#include <X11/extensions/Xpresent.h>

struct PresentRefreshes::Connection {
    ::Display* display = nullptr;
    Window window = 0;
    int opcode = 0;
    XID events = 0;
    std::uint32_t serial = 0;

    ~Connection() {
        if (display != nullptr) {
            if (events != 0) {
                XPresentFreeInput(display, window, events);
            }
            XCloseDisplay(display);
        }
    }
    void ask_for(std::uint64_t count) {
        XPresentNotifyMSC(display, window, ++serial, count, 0, 0);
        XFlush(display);
    }
};

std::unique_ptr<PresentRefreshes> PresentRefreshes::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(XDisplayString(info.info.x11.display));
    if (connection->display == nullptr) {
        return nullptr;
    }
    int event_base = 0;
    int error_base = 0;
    if (XPresentQueryExtension(connection->display, &connection->opcode, &event_base,
                               &error_base) == False) {
        return nullptr;
    }
    connection->window = info.info.x11.window;
    connection->events =
        XPresentSelectInput(connection->display, connection->window, PresentCompleteNotifyMask);
    connection->ask_for(0);  // at once: the refresh now under way, the count to go on from
    return std::unique_ptr<PresentRefreshes>(new PresentRefreshes(std::move(connection)));
}

PresentRefreshes::PresentRefreshes(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

PresentRefreshes::~PresentRefreshes() = default;

void PresentRefreshes::take(std::vector<PresentRefresh>& told) {
    told.clear();
    ::Display* display = connection_->display;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != GenericEvent || event.xcookie.extension != connection_->opcode ||
            XGetEventData(display, &event.xcookie) == False) {
            continue;
        }
        if (event.xcookie.evtype == PresentCompleteNotify) {
            const auto* complete =
                static_cast<const XPresentCompleteNotifyEvent*>(event.xcookie.data);
            told.push_back(
                {std::chrono::steady_clock::time_point(std::chrono::microseconds(complete->ust)),
                 complete->msc});
            connection_->ask_for(complete->msc + 1);
        }
        XFreeEventData(display, &event.xcookie);
    }
}
