// SPDX-License-Identifier: GPL-2.0-or-later
// A settings file the program reads on its own account (user-dirs.dirs, read for a screenshot on
// the window's thread) that is not a file at all, or one without end: it counts as no setting,
// and the window goes on taking its keys.
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "faults/harness.h"
#include "support/files.h"

namespace faults {

namespace {

using test_support::read_text;

bool waits_for(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A screenshot (PrintScreen) with `plant` making ~/.config/user-dirs.dirs, then Esc: where the
// screenshot went and how the run ended.
std::string screenshot_with(const std::function<void(const fs::path&)>& plant) {
    if (const auto skipped = no_desktop()) {
        return *skipped;
    }
    const fs::path home = fresh("settings");
    fs::create_directories(home / ".config");
    plant(home / ".config/user-dirs.dirs");
    Desktop desktop;
    if (!desktop.server->ok()) {
        return "skipped: " + desktop.server->problem();
    }
    const fs::path err = scratch / "settings.err";
    Launch launch = intro_launch({}, err);
    launch.env = desktop.env();
    launch.env["HOME"] = home.string();
    launch.unset = {"XDG_CONFIG_HOME"};
    Child child(launch);
    const unsigned long window = desktop.window();
    if (window == 0) {
        finish(child, 1s);
        return "no window";
    }
    const auto xdotool = [&](const std::string& what, const char* key) {
        test_support::capture_output("DISPLAY=" + desktop.server->display() + " xdotool " + what +
                                     " --window " + std::to_string(window) + " " + key);
    };
    xdotool("key", "Print");
    const bool saved =
        waits_for([&] { return read_text(err).find("saved as") != std::string::npos; }, 20s);
    // Held for a while: a press and release within one picture would show the intro only the
    // release, as the PC's keyboard port would.
    xdotool("keydown", "Escape");
    std::this_thread::sleep_for(200ms);
    xdotool("keyup", "Escape");
    const auto ended = finish(child, 30s);
    const bool in_pictures = fs::exists(home / "Pictures/starscroll");
    return std::string(saved && in_pictures ? "saved in ~/Pictures" : "not saved") + " | " +
           status_text(ended);
}

}  // namespace

std::vector<Case> settings_file_cases() {
    constexpr Cause cause = Cause::settings_file;
    const std::string as_none = "saved in ~/Pictures | status 0";
    return {
        {cause, "user-dirs.dirs a FIFO nobody writes, then PrintScreen and Esc", as_none,
         [] {
             return screenshot_with([](const fs::path& dirs) { ::mkfifo(dirs.c_str(), 0600); });
         }},
        {cause, "user-dirs.dirs a link to /dev/zero (endless, no newline)", as_none,
         [] {
             return screenshot_with(
                 [](const fs::path& dirs) { fs::create_symlink("/dev/zero", dirs); });
         }},
        {cause, "user-dirs.dirs 4 MB without a newline, its assignment at the end", as_none,
         [] {
             return screenshot_with([](const fs::path& dirs) {
                 std::ofstream(dirs) << std::string(std::size_t{4} << 20, ' ')
                                     << "XDG_PICTURES_DIR=\"$HOME/Far\"\n";
             });
         }},
    };
}

}  // namespace faults
