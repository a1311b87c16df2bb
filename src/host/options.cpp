// Parsing the command line: long options, "--name value" or "--name=value".
#include "host/options.h"

#include <functional>

const char usage_text[] =
    "Usage: intro [options]\n"
    "\n"
    "Plays the intro until Esc; then the picture fades out and the credit is printed.\n"
    "\n"
    "Recording (headless, as fast as possible; the format follows from the name):\n"
    "  --record PATTERN     Write every picture as an indexed PNG; PATTERN holds one integer\n"
    "                       conversion for the picture number, counted from 1, e.g.\n"
    "                       out/f%05d.png\n"
    "  --record FILE        intro.gif: a looping GIF, lossless, at the intro's pace\n"
    "                       intro.mp4, intro.mkv: H.264 video; intro.webm: VP9 video\n"
    "                       intro.y4m, or - for standard output: uncompressed YUV4MPEG2\n"
    "                       shot.png: one picture, the last frame before the fade\n"
    "  --scale N            Video and Y4M: each pixel becomes N x N, the 5:6 pixel shape kept\n"
    "                       in the stream (default: 5 x 6 for video, 1 x 1 for Y4M)\n"
    "  --quiet              No progress bar\n"
    "\n"
    "Window:\n"
    "  --fullscreen         Start fullscreen (Alt+Enter or F11 toggles)\n"
    "  --vsync on|off       Show each display refresh the newest picture (on, the default),\n"
    "                       or each picture as soon as it is made (off, for variable-rate\n"
    "                       displays)\n"
    "  --integer-scale      Scale by whole multiples only\n"
    "  --aspect 4:3|square  Pixel shape: a 4:3 VGA monitor (the default) or square pixels\n"
    "\n"
    "Terminal:\n"
    "  --terminal           Draw in the terminal instead of a window\n"
    "  --terminal-mode M    kitty, sixel or symbols (default: what the terminal supports)\n"
    "\n"
    "Any presenter:\n"
    "  --frames N           Press Esc at frame N, so N frames run before the 64 of the fade\n"
    "                       (default with --record: 768, one pass of the message)\n"
    "  --help               Show this help and exit\n"
    "  --version            Show the version and exit\n";

namespace {

std::optional<std::uint64_t> parse_count(std::string_view text, std::uint64_t max) {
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
    if (value == 0 || value > max) {
        return std::nullopt;
    }
    return value;
}

// A flag sets something; an option with a value checks and stores it, or says what is wrong.
struct Flag {
    std::string_view name;
    std::function<void(Options&)> set;
};
struct Valued {
    std::string_view name;
    std::function<std::string(Options&, std::string_view)> set;  // returns an error or ""
};

const Flag flags[] = {
    {"--help", [](Options& o) { o.help = true; }},
    {"-h", [](Options& o) { o.help = true; }},
    {"--version", [](Options& o) { o.version = true; }},
    {"--quiet", [](Options& o) { o.quiet = true; }},
    {"--fullscreen", [](Options& o) { o.fullscreen = true; }},
    {"--integer-scale", [](Options& o) { o.integer_scale = true; }},
    {"--terminal", [](Options& o) { o.terminal = true; }},
};

const Valued valued[] = {
    {"--record",
     [](Options& o, std::string_view v) -> std::string {
         if (v.empty()) {
             return "--record needs a file name, e.g. intro.gif, intro.mp4 or out/f%05d.png";
         }
         o.record = std::string(v);
         return "";
     }},
    {"--frames",
     [](Options& o, std::string_view v) -> std::string {
         o.loop_frames = parse_count(v, max_loop_frames);
         if (!o.loop_frames) {
             return "--frames needs a whole number from 1 to " + std::to_string(max_loop_frames) +
                    ", not '" + std::string(v) + "'";
         }
         return "";
     }},
    {"--scale",
     [](Options& o, std::string_view v) -> std::string {
         const auto scale = parse_count(v, max_scale);
         if (!scale) {
             return "--scale needs a whole number from 1 to " + std::to_string(max_scale) +
                    ", not '" + std::string(v) + "'";
         }
         o.scale = static_cast<unsigned>(*scale);
         return "";
     }},
    {"--vsync",
     [](Options& o, std::string_view v) -> std::string {
         if (v != "on" && v != "off") {
             return "--vsync is on or off, not '" + std::string(v) + "'";
         }
         o.vsync = v == "on";
         o.vsync_given = true;
         return "";
     }},
    {"--aspect",
     [](Options& o, std::string_view v) -> std::string {
         if (v == "4:3") {
             o.aspect = PixelAspect::four_by_three;
         } else if (v == "square") {
             o.aspect = PixelAspect::square;
         } else {
             return "--aspect is 4:3 or square, not '" + std::string(v) + "'";
         }
         return "";
     }},
    {"--terminal-mode",
     [](Options& o, std::string_view v) -> std::string {
         if (v == "kitty") {
             o.terminal_mode = TerminalMode::kitty;
         } else if (v == "sixel") {
             o.terminal_mode = TerminalMode::sixel;
         } else if (v == "symbols") {
             o.terminal_mode = TerminalMode::symbols;
         } else {
             return "--terminal-mode is kitty, sixel or symbols, not '" + std::string(v) + "'";
         }
         o.terminal = true;
         return "";
     }},
};

// Options that pick different presenters cannot be combined.
std::string check_combination(const Options& o) {
    if (o.record && o.terminal) {
        return "--record and --terminal cannot be combined";
    }
    if (o.record && o.fullscreen) {
        return "--record and --fullscreen cannot be combined";
    }
    if (o.record && o.vsync_given) {
        return "--record and --vsync cannot be combined";
    }
    if (o.scale && !o.record) {
        return "--scale applies to recordings; add --record";
    }
    return "";
}

}  // namespace

ParsedOptions parse_options(std::span<const std::string_view> arguments) {
    ParsedOptions parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view name = arguments[i];
        std::optional<std::string_view> inline_value;
        if (const std::size_t equals = name.find('=');
            name.starts_with("--") && equals != std::string_view::npos) {
            inline_value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        bool known = false;
        for (const Flag& flag : flags) {
            if (flag.name == name) {
                if (inline_value) {
                    parsed.error = "option " + std::string(name) + " takes no value";
                    return parsed;
                }
                flag.set(parsed.options);
                known = true;
            }
        }
        for (const Valued& option : valued) {
            if (option.name == name) {
                if (!inline_value && i + 1 >= arguments.size()) {
                    parsed.error = "option " + std::string(name) + " needs a value";
                    return parsed;
                }
                const std::string_view value = inline_value ? *inline_value : arguments[++i];
                parsed.error = option.set(parsed.options, value);
                if (!parsed.error.empty()) {
                    return parsed;
                }
                known = true;
            }
        }
        if (!known) {
            parsed.error = "unknown option '" + std::string(arguments[i]) + "'";
            return parsed;
        }
    }
    parsed.error = check_combination(parsed.options);
    return parsed;
}
