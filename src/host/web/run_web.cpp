// SPDX-License-Identifier: GPL-2.0-or-later
// The browser presenter's entry, called by the module's main: the intro on the emulated PC with
// the browser presenter. The page passes its settings as arguments: --frames N (Esc at picture
// N), --hold N (stay at picture N while the page holds it), --still N (pictures up to N at once,
// then held there) and --unpaced (no waiting for retrace deadlines).
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/report.h"
#include "host/web/page.h"
#include "host/web/web_presenter.h"
#include "intro/driver/intro.h"
#include "intro/scroller/message.h"
#include "platform/emulated/emulated_pc.h"

namespace {

std::optional<std::uint64_t> parse_picture_number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0) {
        return std::nullopt;
    }
    return value;
}

// Returns an error message, or "" when every argument was understood.
std::string parse_settings(int argc, char** argv, WebSettings& settings) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--unpaced") {
            settings.paced = false;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        if (equals == std::string_view::npos ||
            (name != "--frames" && name != "--hold" && name != "--still")) {
            return "unknown setting " + std::string(argument);
        }
        const std::optional<std::uint64_t> number =
            parse_picture_number(argument.substr(equals + 1));
        if (!number) {
            return std::string(name) + " needs a picture number from 1";
        }
        (name == "--frames" ? settings.loop_frames
         : name == "--hold" ? settings.hold_picture
                            : settings.still_picture) = number;
    }
    return "";
}

int run_web(int argc, char** argv, std::string& console_text) {
    WebSettings settings;
    if (const std::string error = parse_settings(argc, argv, settings); !error.empty()) {
        return report_failure(exit_usage, error);
    }
    // The DOS console is collected and handed to the page, which draws the text screen.
    char* buffer = nullptr;
    std::size_t length = 0;
    std::FILE* console = open_memstream(&buffer, &length);
    if (console == nullptr) {
        return report_failure(exit_failure, "cannot open the console");
    }
    int code = exit_failure;
    try {
        // Both hold whole pictures, too big for the module's small stack.
        const auto presenter = std::make_unique<WebPresenter>(settings);
        const auto pc = std::make_unique<EmulatedPc>(*presenter, console);
        code = pc->run(run_intro);
    } catch (const std::exception& failure) {
        code = report_failure(exit_failure, failure.what());
    }
    std::fclose(console);
    console_text.assign(buffer, length);
    std::free(buffer);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    page_describe(scroll_message, scroll_message_length);
    std::string console_text;
    const int code = run_web(argc, argv, console_text);
    page_ended(code, console_text.data(), console_text.size());
    return code;
}
