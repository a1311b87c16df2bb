// SPDX-License-Identifier: GPL-2.0-or-later
// Whether a window can be had, and the default way to run the intro.
#include "host/window/run_window.h"

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Starts SDL's video on `driver`: nothing when it could, else why not ("" when SDL says no
// more than that it could not).
std::optional<std::string> start_video(std::string_view driver) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, std::string(driver).c_str());
    if (driver.find("wayland") != std::string_view::npos) {
        quiet_wayland_messages();
    }
    if (driver == "wayland") {
        // A compositor that is not there, or one SDL would crash on, is told in our line.
        if (std::string problem = wayland_compositor_problem(); !problem.empty()) {
            return problem;
        }
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (driver == "x11") {
            return "no X server answers at DISPLAY=" + std::string(std::getenv("DISPLAY"));
        }
        return "";
    }
    if (SDL_GetNumVideoDisplays() < 1) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return "";
    }
    return std::nullopt;
}

}  // namespace

Availability window_availability(Probe probe) {
    if (probe == Probe::build) {
        return Availability::built_not_asked();
    }
    if (video_running && SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        return Availability::yes();  // (not when someone has called SDL_Quit since)
    }
    // Ctrl+C is counted by our own handlers, and closing the window is a request like it.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A driver asked for by name is the one tried. Else every desktop the environment names is
    // tried (a stale DISPLAY left in tmux or by a crashed Xwayland must not hide a running
    // compositor); without any, SDL would try the console's graphics device, so nothing is.
    // X11 goes first: the same window, and with its icon.
    std::vector<std::string> drivers;
    if (set("SDL_VIDEODRIVER")) {
        drivers.emplace_back(std::getenv("SDL_VIDEODRIVER"));
    } else {
        if (set("DISPLAY")) {
            drivers.emplace_back("x11");
        }
        if (set("WAYLAND_DISPLAY")) {
            drivers.emplace_back("wayland");
        }
    }
    std::string why_not;
    for (const std::string& driver : drivers) {
        const std::optional<std::string> problem = start_video(driver);
        if (!problem) {
            video_running = true;
            guard_x11_faults();
            return Availability::yes();
        }
        if (!problem->empty()) {
            why_not += (why_not.empty() ? ": " : ", and ") + *problem;
        }
    }
    return Availability::unusable("no display found" + why_not + record_instead);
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
