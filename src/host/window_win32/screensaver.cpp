// SPDX-License-Identifier: GPL-2.0-or-later
// The screensaver: the program named .scr, which Windows starts with /s (show it), /p HWND
// (draw into the preview window of the settings) or /c (configure; also no argument at all),
// case and a colon before the number as Windows spells them.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "host/interrupt_requests.h"
#include "host/live/run_live.h"
#include "host/program_name.h"
#include "host/window/run_window.h"
#include "host/window_win32/dib_pixels.h"
#include "host/window_win32/win32_display.h"
#include "host/windows/handles.h"

namespace {

bool named_as_screensaver(const char* program) {
    std::string name = program != nullptr ? program : "";
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name.ends_with(".scr");
}

int run_saver(Win32Placement placement, HWND parent) {
    install_live_display_handlers();
    LiveOutcome outcome;
    try {
        Win32Display display(Options{}, placement, parent);
        outcome = run_live(Options{}, display);
    } catch (const WindowError& failure) {
        outcome.error = failure.what();
    }
    // Ended by the user, as a screensaver is: nothing to report.
    return outcome.error.empty() ? 0 : report_outcome(outcome);
}

}  // namespace

std::optional<int> run_as_screensaver(const char* program,
                                      const std::vector<std::string_view>& arguments) {
    if (!named_as_screensaver(program)) {
        return std::nullopt;
    }
    std::string mode = arguments.empty() ? "/c" : std::string(arguments.front());
    std::string number = arguments.size() > 1 ? std::string(arguments[1]) : "";
    if (const std::size_t colon = mode.find(':'); colon != std::string::npos) {
        number = mode.substr(colon + 1);
        mode.resize(colon);
    }
    for (char& c : mode) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (mode == "/s" || mode == "-s") {
        return run_saver(Win32Placement::every_monitor, nullptr);
    }
    if (mode == "/p" || mode == "-p") {
        const auto parent = pointer_from<HWND>(std::strtoull(number.c_str(), nullptr, 10));
        if (IsWindow(parent) == 0) {
            return 2;
        }
        return run_saver(Win32Placement::preview, parent);
    }
    const auto owner = pointer_from<HWND>(std::strtoull(number.c_str(), nullptr, 10));
    MessageBoxW(IsWindow(owner) != 0 ? owner : nullptr,
                L"" PROGRAM_NAME
                " has nothing to set: the intro plays as it always did, and any key, "
                L"click or move of the mouse ends it.",
                L"" PROGRAM_NAME, MB_OK | MB_ICONINFORMATION);
    return 0;
}
