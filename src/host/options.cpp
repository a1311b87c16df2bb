// Parsing the command line: long options, "--name value" or "--name=value".
#include "host/options.h"

const char usage_text[] =
    "Usage: intro [options]\n"
    "\n"
    "Plays the intro until Esc; then the picture fades out and the credit is printed.\n"
    "\n"
    "Options:\n"
    "  --record PATTERN  Run headless as fast as possible and write every picture as an\n"
    "                    indexed PNG; PATTERN holds one integer conversion for the picture\n"
    "                    number, counted from 1, e.g. out/f%05d.png\n"
    "  --frames N        Press Esc at frame N, so N frames run before the 64 of the fade\n"
    "                    (default with --record: 768, one pass of the message)\n"
    "  --help            Show this help and exit\n"
    "  --version         Show the version and exit\n";

namespace {

std::optional<std::uint64_t> parse_count(std::string_view text) {
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value == 0 || value > max_loop_frames) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

ParsedOptions parse_options(std::span<const std::string_view> arguments) {
    ParsedOptions parsed;
    Options& options = parsed.options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view name = arguments[i];
        std::optional<std::string_view> inline_value;
        if (const std::size_t equals = name.find('=');
            name.starts_with("--") && equals != std::string_view::npos) {
            inline_value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        const auto take_value = [&]() -> std::optional<std::string_view> {
            if (inline_value) {
                return inline_value;
            }
            if (i + 1 < arguments.size()) {
                return arguments[++i];
            }
            parsed.error = "option " + std::string(name) + " needs a value";
            return std::nullopt;
        };
        const auto no_value = [&]() {
            if (inline_value) {
                parsed.error = "option " + std::string(name) + " takes no value";
                return false;
            }
            return true;
        };

        if (name == "--help" || name == "-h") {
            if (!no_value()) {
                return parsed;
            }
            options.help = true;
        } else if (name == "--version") {
            if (!no_value()) {
                return parsed;
            }
            options.version = true;
        } else if (name == "--record") {
            const auto value = take_value();
            if (!value) {
                return parsed;
            }
            if (value->empty()) {
                parsed.error = "--record needs a file name pattern, e.g. out/f%05d.png";
                return parsed;
            }
            options.record = std::string(*value);
        } else if (name == "--frames") {
            const auto value = take_value();
            if (!value) {
                return parsed;
            }
            options.loop_frames = parse_count(*value);
            if (!options.loop_frames) {
                parsed.error = "--frames needs a whole number from 1 to " +
                               std::to_string(max_loop_frames) + ", not '" + std::string(*value) +
                               "'";
                return parsed;
            }
        } else {
            parsed.error = "unknown option '" + std::string(arguments[i]) + "'";
            return parsed;
        }
    }
    return parsed;
}
