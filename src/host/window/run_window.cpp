// SPDX-License-Identifier: GPL-2.0-or-later
// Whether a window can be had, and the default way to run the intro.
#include "host/window/run_window.h"

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "host/interrupt_requests.h"
#include "host/live/run_live.h"
#include "host/report.h"
#include "host/window/wayland.h"
#include "host/window/window_display.h"
#include "host/window/x11.h"

namespace {

bool video_running = false;

constexpr char record_instead[] = "; record the intro instead with --record out/f%05d.png";

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

Availability window_availability(Probe probe) {
    if (probe == Probe::build) {
        return Availability::built_not_asked();
    }
    if (video_running && SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        return Availability::yes();  // (not when someone has called SDL_Quit since)
    }
    const std::string no_display = std::string("no display found") + record_instead;
    // Without a desktop to talk to, SDL would try the console's graphics device; only a driver
    // asked for by name is tried then. Where both are there, X11 goes first: the same window, and
    // with its icon.
    std::string_view driver = set("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
    if (driver.empty()) {
        if (set("DISPLAY")) {
            driver = "x11";
        } else if (set("WAYLAND_DISPLAY")) {
            driver = "wayland";
        } else {
            return Availability::unusable(no_display);
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, std::string(driver).c_str());
    }
    if (driver.find("wayland") != std::string_view::npos) {
        quiet_wayland_messages();
    }
    if (driver == "wayland") {
        // Asked for alone, it is the window's one way to the desktop: a compositor that is not
        // there, or one SDL would crash on, is told in our line.
        if (const std::string problem = wayland_compositor_problem(); !problem.empty()) {
            return Availability::unusable(problem + record_instead);
        }
    }
    // Ctrl+C is counted by our own handlers, and closing the window is a request like it.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return Availability::unusable(no_display);
    }
    if (SDL_GetNumVideoDisplays() < 1) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return Availability::unusable(no_display);
    }
    video_running = true;
    guard_x11_faults();
    return Availability::yes();
}

int run_window(const Options& options) {
    if (const Availability window = window_availability(); !window.available()) {
        return report_failure(exit_failure, window.why_not());
    }
    install_live_display_handlers();  // a Ctrl+C or a stop while the window opens counts already
    LiveOutcome outcome;
    try {
        WindowDisplay display(options);
        outcome = run_live(options, display);
    } catch (const WindowError& failure) {
        outcome.error = failure.what();
    }
    end_window_video();
    return report_outcome(outcome);
}

void end_window_video() {
    settle_x11_faults();
    SDL_Quit();
    video_running = false;
}

// A screensaver is a Windows program's second name.
std::optional<int> run_as_screensaver(const char*, const std::vector<std::string_view>&) {
    return std::nullopt;
}
