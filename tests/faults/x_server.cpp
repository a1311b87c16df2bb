// SPDX-License-Identifier: GPL-2.0-or-later
// The window taken away under the program: its X server killed, its connection cut or its window
// destroyed by another client. The first two end in one line and status 1; a destroyed window is
// a close.
#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

#include "faults/harness.h"

namespace faults {

namespace {

// The window's run, once it is mapped, after `take_away` did its part to it (false when it
// could not).
std::string taken_away(const std::function<bool(Desktop&, unsigned long window)>& take_away,
                       bool report_status_first = false) {
    return window_run(
        [&](Desktop& desktop, Child& child, const fs::path& err) {
            const unsigned long window = desktop.window();
            if (window == 0 || !take_away(desktop, window)) {
                finish(child, 1s);
                return std::string("no window");
            }
            const auto ended = finish(child, 30s);
            const std::string line = stderr_text(err);
            return report_status_first
                       ? status_text(ended) + ", stderr " + (line.empty() ? "empty" : line)
                       : line + " | " + status_text(ended);
        },
        {});
}

bool kill_the_server(Desktop& desktop, unsigned long) {
    desktop.server.reset();
    return true;
}

bool cut_the_connection(Desktop& desktop, unsigned long window) {
    test_support::capture_output("DISPLAY=" + desktop.server->display() + " xdotool windowkill " +
                                 std::to_string(window));
    return true;
}

bool destroy_the_window(Desktop& desktop, unsigned long window) {
    ::Display* other = XOpenDisplay(desktop.server->display().c_str());
    if (other == nullptr) {
        return false;
    }
    XDestroyWindow(other, window);
    XSync(other, False);
    XCloseDisplay(other);
    return true;
}

}  // namespace

std::vector<Case> x_server_cases() {
    constexpr Cause cause = Cause::x_server;
    const std::string gone =
        "starscroll: the display went away (the X server closed the connection) | status 1";
    return {
        {cause, "the X server killed under the window", gone,
         [] { return taken_away(kill_the_server); }},
        {cause, "the window's connection cut by another client (xdotool windowkill)", gone,
         [] { return taken_away(cut_the_connection); }},
        {cause, "the window destroyed by another client", "status 0, stderr empty",
         [] { return taken_away(destroy_the_window, true); }},
    };
}

}  // namespace faults
