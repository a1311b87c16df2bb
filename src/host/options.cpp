// SPDX-License-Identifier: GPL-2.0-or-later
// Parsing the command line: long options, "--name value" or "--name=value".
#include "host/options.h"

#include <algorithm>
#include <functional>
#include <vector>

// The text of --help, in GNU's layout and at most 80 columns; data/starscroll.6, the manual page,
// says the same at more length, option for option.
const char usage_text[] =
    "Usage: starscroll [OPTION]...\n"
    "Play the intro: 250 stars fly out of the depth while a message scrolls through a\n"
    "band; Esc fades it out and the credit is printed. With no option the intro plays\n"
    "in a window, or in the terminal when there is no display.\n"
    "\n"
    "Recording (headless, as fast as possible; the format follows from the name):\n"
    "      --record FILE       intro.gif: a looping GIF, lossless\n"
    "                          intro.mp4, intro.mkv: H.264 video; intro.webm: VP9\n"
    "                          intro.y4m, or - for standard output: YUV4MPEG2\n"
    "                          shot.png: one picture, the last frame before the fade\n"
    "                          out/f%05d.png: every picture as an indexed PNG,\n"
    "                          numbered from 1 (one integer conversion in the name)\n"
    "                          Folders missing on the way to FILE are created.\n"
    "      --scale N           GIF and PNG: 320N x 240N, 4:3 with square pixels, the\n"
    "                          rows repeated as evenly as possible (2: 640 x 480;\n"
    "                          5: 5 x 6 blocks); a GIF is 640 x 480 by default and\n"
    "                          320 x 200 with 1; a PNG is 320 x 200 by default and\n"
    "                          stores the pixels' 5:6 shape\n"
    "                          video and Y4M: N x N blocks, the 5:6 shape stored\n"
    "                          (default: 5 x 6 for video, 1 x 1 for Y4M)\n"
    "      --quiet             no progress bar\n"
    "      --look sharp|crt    as for the window; video and PNG pictures only (a GIF\n"
    "                          and Y4M stay exact); with crt both are 320N x 240N,\n"
    "                          square pixels, for --scale N (by default 5, the\n"
    "                          whole look: 1600 x 1200), a PNG in truecolour\n"
    "\n"
    "Window:\n"
    "      --fullscreen        start fullscreen\n"
    "      --vsync on|off      on (the default): the newest picture at each display\n"
    "                          refresh; off: each picture as soon as it is made\n"
    "      --geometry WxH      the window's size in pixels (default: the largest\n"
    "                          multiple of 320 x 240 that leaves a tenth of the\n"
    "                          desktop free)\n"
    "      --integer-scale[=vertical|both]\n"
    "                          vertical (the default): the rows by whole multiples,\n"
    "                          the columns as wide as 4:3 asks; both: the columns too\n"
    "      --aspect 4:3|square the pixel shape: a 4:3 VGA monitor's (the default) or\n"
    "                          square\n"
    "      --look sharp|crt    sharp (the default): each pixel exact; crt: as a VGA\n"
    "                          monitor shows it, each row two beam lines, their gaps,\n"
    "                          the phosphor stripes and a little glow (plain pixels\n"
    "                          below 3 device pixels a line)\n"
    "\n"
    "Terminal:\n"
    "      --terminal          draw in the terminal instead of a window\n"
    "      --terminal-mode M   kitty, sixel, symbols, or the symbols by name:\n"
    "                          sextants, quadrants or half-blocks (default: the\n"
    "                          best the terminal can draw)\n"
    "\n"
    "Any presenter:\n"
    "      --frames N          press Esc at frame N, so N frames run before the 64 of\n"
    "                          the fade (with --record the default is 768, one pass\n"
    "                          of the message)\n"
    "  -h, --help              display this help and exit\n"
    "  -V, --version           output version information and exit\n"
    "\n"
    "Keys in the window:\n"
    "  Esc                     fade out, print the credit and end\n"
    "  Alt+Enter, F11          toggle fullscreen\n"
    "  F6                      switch the look: sharp or crt\n"
    "  Ctrl+F5, PrintScreen    screenshot: starscroll-NNNN.png and\n"
    "                          starscroll-NNNN-4x3.png in the folder starscroll\n"
    "                          of the pictures folder\n"
    "  Pause                   stop the intro until another key is pressed\n"
    "  any other key           reaches the intro's keyboard port, as on the PC\n"
    "Keys in the terminal:\n"
    "  Esc                     fade out, print the credit and end\n"
    "Ctrl+C, SIGTERM or closing the window act as Esc; a second one ends at once.\n"
    "\n"
    "Exit status:\n"
    "  0    the intro ran to its end\n"
    "  1    something could not be done or was refused (no display, a file not\n"
    "       written, a limit of the system, no usable video module)\n"
    "  2    the command line is wrong\n"
    "  130  ended at once by a second Ctrl+C or SIGTERM (a recording by the first)\n"
    "\n"
    "Environment:\n"
    "  DISPLAY, WAYLAND_DISPLAY  the desktop the window opens on (X11 first)\n"
    "  SDL_VIDEODRIVER           the video driver SDL tries instead (wayland: Wayland\n"
    "                            only)\n"
    "  XDG_CONFIG_HOME, HOME     where user-dirs.dirs names the pictures folder\n"
    "                            (XDG_PICTURES_DIR; else ~/Pictures)\n"
    "  TERM, TERM_PROGRAM, COLORTERM, KITTY_WINDOW_ID\n"
    "                            what the terminal can draw: kitty images, sixels,\n"
    "                            24-bit colour\n"
    "  TMUX, STY                 inside tmux or screen, which pass no pictures on:\n"
    "                            symbols\n"
    "\n"
    "Full documentation: man 6 starscroll\n";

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
    {"-V", [](Options& o) { o.version = true; }},
    {"--quiet", [](Options& o) { o.quiet = true; }},
    {"--fullscreen", [](Options& o) { o.fullscreen = true; }},
    {"--terminal", [](Options& o) { o.terminal = true; }},
};

// An option whose value may be left out, given only as --name=value.
struct OptionalValue {
    std::string_view name;
    std::function<std::string(Options&, std::optional<std::string_view>)> set;
};

const OptionalValue optional_values[] = {
    {"--integer-scale",
     [](Options& o, std::optional<std::string_view> v) -> std::string {
         if (!v || *v == "vertical") {
             o.integer_scale = IntegerScale::vertical;
         } else if (*v == "both") {
             o.integer_scale = IntegerScale::both;
         } else {
             return "--integer-scale is vertical or both, not '" + std::string(*v) + "'";
         }
         return "";
     }},
};

// "WxH", each a whole number of pixels from the window's smallest size up.
std::optional<WindowSize> parse_window_size(std::string_view text) {
    const std::size_t by = text.find('x');
    if (by == std::string_view::npos) {
        return std::nullopt;
    }
    const auto width = parse_count(text.substr(0, by), max_window_side);
    const auto height = parse_count(text.substr(by + 1), max_window_side);
    if (!width || !height || *width < min_window_width || *height < min_window_height) {
        return std::nullopt;
    }
    return WindowSize{static_cast<int>(*width), static_cast<int>(*height)};
}

const Valued valued[] = {
    {"--geometry",
     [](Options& o, std::string_view v) -> std::string {
         o.geometry = parse_window_size(v);
         if (!o.geometry) {
             return "--geometry is WIDTHxHEIGHT in pixels, from " +
                    std::to_string(min_window_width) + "x" + std::to_string(min_window_height) +
                    " to " + std::to_string(max_window_side) + "x" +
                    std::to_string(max_window_side) + ", not '" + std::string(v) + "'";
         }
         return "";
     }},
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
         return "";
     }},
    {"--look",
     [](Options& o, std::string_view v) -> std::string {
         if (v == "sharp") {
             o.look = Look::sharp;
         } else if (v == "crt") {
             o.look = Look::crt;
         } else {
             return "--look is sharp or crt, not '" + std::string(v) + "'";
         }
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
         } else if (v == "sextants") {
             o.terminal_mode = TerminalMode::sextants;
         } else if (v == "quadrants") {
             o.terminal_mode = TerminalMode::quadrants;
         } else if (v == "half-blocks") {
             o.terminal_mode = TerminalMode::half_blocks;
         } else {
             return "--terminal-mode is kitty, sixel, symbols, sextants, quadrants or half-blocks, "
                    "not '" +
                    std::string(v) + "'";
         }
         o.terminal = true;
         return "";
     }},
};

// The one rule for options that do not apply: each option below belongs to one presenter (or
// two) and is refused, whatever it is, when the command line picks another. The rest apply to
// all.
enum class Presenter { window, terminal, recorder };

struct Belongs {
    std::string_view name;
    Presenter presenter;
    std::optional<Presenter> also = std::nullopt;
};

const Belongs belongs[] = {
    {"--fullscreen", Presenter::window},
    {"--vsync", Presenter::window},
    {"--integer-scale", Presenter::window},
    {"--aspect", Presenter::window},
    {"--geometry", Presenter::window},
    {"--terminal-mode", Presenter::terminal},
    {"--scale", Presenter::recorder},
    {"--quiet", Presenter::recorder},
    {"--look", Presenter::window, Presenter::recorder},
};

std::string_view presenter_name(Presenter presenter) {
    switch (presenter) {
        case Presenter::window:
            return "the window";
        case Presenter::terminal:
            return "the terminal";
        case Presenter::recorder:
            return "recordings";
    }
    return "";
}

std::string check_combination(const Options& o, std::span<const std::string_view> given) {
    const auto was_given = [&](std::string_view name) {
        return std::find(given.begin(), given.end(), name) != given.end();
    };
    if (o.record && was_given("--terminal")) {
        return "--record and --terminal cannot be combined";
    }
    // The window is the default; the terminal may still stand in for it when there is no
    // display, but what the command line asked for is the window.
    const Presenter chosen = o.record     ? Presenter::recorder
                             : o.terminal ? Presenter::terminal
                                          : Presenter::window;
    for (const std::string_view name : given) {
        for (const Belongs& option : belongs) {
            if (option.name != name || option.presenter == chosen || option.also == chosen) {
                continue;
            }
            std::string error =
                std::string(name) + " applies to " + std::string(presenter_name(option.presenter));
            if (option.also) {
                error += " and " + std::string(presenter_name(*option.also));
            }
            if (chosen == Presenter::window) {
                return error + "; add --record";
            }
            return error + ", not to " +
                   (chosen == Presenter::recorder ? "--record" : "--terminal");
        }
    }
    return "";
}

}  // namespace

ParsedOptions parse_options(std::span<const std::string_view> arguments) {
    ParsedOptions parsed;
    std::vector<std::string_view> given;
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
                given.push_back(flag.name);
                known = true;
            }
        }
        for (const OptionalValue& option : optional_values) {
            if (option.name == name) {
                parsed.error = option.set(parsed.options, inline_value);
                if (!parsed.error.empty()) {
                    return parsed;
                }
                given.push_back(option.name);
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
                given.push_back(option.name);
                known = true;
            }
        }
        if (!known) {
            parsed.error = "unknown option '" + std::string(arguments[i]) + "'";
            return parsed;
        }
    }
    parsed.error = check_combination(parsed.options, given);
    return parsed;
}
