// SPDX-License-Identifier: GPL-2.0-or-later
// Control sequences in what the program repeats back to the user: a value or an option on the
// command line, a pictures folder's name. Each is spelled out, never sent to the terminal.
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "faults/harness.h"
#include "support/files.h"

namespace faults {

namespace {

using test_support::read_text;

// Waits, within `limit`, until the file `err` says a screenshot was saved.
bool says_saved(const fs::path& err, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (read_text(err).find("saved as") == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A screenshot saved in a pictures folder whose name holds an OSC sequence (which would change an
// xterm's title): its line spells the name out.
std::string screenshot_line() {
    const fs::path home = fresh("screenshot");
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config/user-dirs.dirs")
        << "XDG_PICTURES_DIR=\"$HOME/shots\x1b]0;pwned\x07\"\n";
    if (const auto skipped = no_desktop()) {
        return *skipped;
    }
    Desktop desktop;
    if (!desktop.server->ok()) {
        return "skipped: " + desktop.server->problem();
    }
    const fs::path err = scratch / "screenshot.err";
    Launch launch = intro_launch({}, err);
    launch.env = desktop.env();
    launch.env["HOME"] = home.string();
    launch.env["XDG_CONFIG_HOME"] = (home / ".config").string();
    Child child(launch);
    const unsigned long window = desktop.window();
    if (window == 0) {
        finish(child, 1s);
        return "no window";
    }
    test_support::capture_output("DISPLAY=" + desktop.server->display() + " xdotool key --window " +
                                 std::to_string(window) + " Print");
    says_saved(err, 30s);
    child.signal(SIGTERM);
    std::this_thread::sleep_for(500ms);
    child.signal(SIGTERM);
    finish(child, 30s);
    const std::string text = read_text(err);
    if (text.find("saved as") == std::string::npos) {
        return "no screenshot line: " + stderr_text(err);
    }
    return text.find('\x1b') == std::string::npos &&
                   text.find("shots\\e]0;pwned\\x07") != std::string::npos
               ? "the folder's name spelled out"
               : "the folder's name raw";
}

}  // namespace

std::vector<Case> control_character_cases() {
    constexpr Cause cause = Cause::control_characters;
    const std::string usage = " (see starscroll --help)";
    const std::string frames =
        "starscroll: --frames needs a whole number from 1 to 1000000000, not ";
    return {
        refused(cause, "a control sequence in a value", {"--frames", "\x1b]0;pwned\a"},
                frames + "'\\e]0;pwned\\x07'" + usage, 2),
        refused(cause, "a C1 control (UTF-8 CSI) in a value",
                {"--frames",
                 "\xc2\x9b"
                 "31m"},
                frames + "'\\xc2\\x9b31m'" + usage, 2),
        refused(cause, "a lone 8-bit CSI byte in an option",
                {"--\x9b"
                 "31m"},
                "starscroll: unknown option '--\\x9b31m'" + usage, 2),
        refused(cause, "a newline in an option", {"--fr\names"},
                "starscroll: unknown option '--fr\\names'" + usage, 2),
        {cause, "a screenshot into a folder whose name holds an OSC sequence",
         "the folder's name spelled out", screenshot_line},
    };
}

}  // namespace faults
