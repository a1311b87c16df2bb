// SPDX-License-Identifier: GPL-2.0-or-later
// The browser presenter's entry, called by the module's main: the intro on the emulated PC with
// the browser presenter. The settings a visitor may give in the page's address (frames, look,
// motion) go through the program's own parser, as its command line would; the module's
// arguments hold its test settings: --hold=N (stay at picture N while the page holds it),
// --still=N (pictures up to N at once, then held there) and --unpaced (no waiting for retrace
// deadlines), and any of the program's options.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/options.h"
#include "host/report.h"
#include "host/web/page.h"
#include "host/web/span_picture.h"
#include "host/web/web_presenter.h"
#include "intro/driver/intro.h"
#include "intro/scroller/message.h"
#include "platform/emulated/emulated_pc.h"

namespace {

// How much of a refused value the line shows, so that the reason stays on the page's text screen.
constexpr std::size_t shown_value_bytes = 32;

std::optional<std::uint64_t> parse_picture_number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0) {
        return std::nullopt;
    }
    return value;
}

// The module's own test settings, for the page itself and the node tests: --hold=N, --still=N,
// --unpaced. Every other argument is the program's, for its parser. Returns an error message,
// or "".
std::string take_test_settings(int argc, char** argv, WebSettings& settings,
                               std::vector<std::string>& program_arguments) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--unpaced") {
            settings.paced = false;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        if (name != "--hold" && name != "--still") {
            program_arguments.emplace_back(argument);
            continue;
        }
        const std::optional<std::uint64_t> number =
            equals == std::string_view::npos ? std::nullopt
                                             : parse_picture_number(argument.substr(equals + 1));
        if (!number) {
            return std::string(name) + " needs a picture number from 1";
        }
        (name == "--hold" ? settings.hold_picture : settings.still_picture) = number;
    }
    return "";
}

// `error` with each long value it quotes cut short: a value of thousands of characters in an
// address would push the reason off the page's text screen.
std::string shortened(std::string error, std::span<const std::string> values) {
    for (const std::string& value : values) {
        if (value.size() <= shown_value_bytes) {
            continue;
        }
        const std::string quoted = "'" + value + "'";
        const std::size_t at = error.find(quoted);
        if (at == std::string::npos) {
            continue;
        }
        std::size_t cut = shown_value_bytes;
        while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xc0U) == 0x80U) {
            --cut;  // not within a character's UTF-8 bytes
        }
        const auto characters = std::count_if(value.begin(), value.end(), [](char byte) {
            return (static_cast<unsigned char>(byte) & 0xc0U) != 0x80U;
        });
        error.replace(
            at, quoted.size(),
            "'" + value.substr(0, cut) + "\u2026' (" + std::to_string(characters) + " characters)");
    }
    return error;
}

// The settings of the module's arguments and of the page's address, the latter through the
// program's own parser and limits, as if given on its command line. Returns an error message,
// or "".
std::string parse_settings(int argc, char** argv, WebSettings& settings) {
    std::vector<std::string> arguments;
    if (std::string error = take_test_settings(argc, argv, settings, arguments); !error.empty()) {
        return error;
    }
    std::vector<std::string> values;
    for (auto& [name, value] : page_address_settings()) {
        arguments.push_back("--" + name);
        arguments.push_back(value);
        values.push_back(std::move(value));
    }
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    const ParsedOptions parsed = parse_options(views);
    if (!parsed.error.empty()) {
        return shortened(parsed.error, values);
    }
    settings.loop_frames = parsed.options.loop_frames;
    return "";
}

int run_web(int argc, char** argv, std::string& console_text) {
    WebSettings settings;
    if (const std::string error = parse_settings(argc, argv, settings); !error.empty()) {
        return report_failure(exit_usage, error);
    }
    page_settings_accepted();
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
    page_share_span_rgba(page_span_picture().rgba().data());
    std::string console_text;
    const int code = run_web(argc, argv, console_text);
    page_ended(code, console_text.data(), console_text.size());
    return code;
}
