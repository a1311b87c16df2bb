// SPDX-License-Identifier: GPL-2.0-or-later
// The host program's command line: which presenter shows the intro, and how.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "intro/scroller/message.h"
#include "intro/scroller/scroller.h"

enum class PixelAspect { four_by_three, square };
// `symbols` draws with the finest symbols the terminal is known to draw; the last three name them.
enum class TerminalMode { automatic, kitty, sixel, symbols, sextants, quadrants, half_blocks };
// Whole-number scaling in the window: none; vertical, the rows by a whole multiple and the
// columns as wide as the shape asks (the picture stays 4:3); or both, the columns and the rows
// by whole multiples (each pixel a whole block, 3 x 4 at 4:3).
enum class IntegerScale { off, vertical, both };
// How the picture is drawn: its pixels sharp, or as a VGA monitor shows them (host/look).
enum class Look { sharp, crt };
// How a display whose refreshes miss the retraces shows motion: exact, the newest picture at
// each refresh; smooth, the light of the refresh's own span of time (host/look/motion_light.h).
enum class Motion { exact, smooth };

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

struct Options {
    bool help = false;
    bool version = false;
    std::optional<std::uint64_t> loop_frames;  // frames before Esc is pressed

    // The recorder.
    std::optional<std::string> record;  // where the pictures go
    std::optional<unsigned> scale;      // whole-number upscaling of video recordings
    std::optional<unsigned> fps;        // frames a second, each the light of its span; else 70.086
    bool quiet = false;                 // no progress bar

    // The window and the recorder.
    Look look = Look::sharp;

    // The window.
    bool fullscreen = false;
    bool vsync = true;
    IntegerScale integer_scale = IntegerScale::off;
    std::optional<WindowSize> geometry;  // the first window's size, instead of the chosen one
    PixelAspect aspect = PixelAspect::four_by_three;
    std::optional<Motion> motion;  // else chosen by the display's rate (motion::chosen_motion)
    // A window another program made (a screensaver's) instead of our own: by its id, or the
    // root window (XSCREENSAVER_WINDOW's, when set).
    std::optional<std::uint32_t> window_id;
    bool root = false;

    // The terminal.
    bool terminal = false;
    TerminalMode terminal_mode = TerminalMode::automatic;
};

// What parse_options made of the arguments; `error` is set, and one line long, when they are bad.
struct ParsedOptions {
    Options options;
    std::string error;
};

inline constexpr std::uint64_t max_loop_frames = 1'000'000'000;
// One pass of the message: its width in pixels, two pixels a frame.
inline constexpr std::uint64_t default_recorded_frames =
    std::uint64_t{scroll_message_length} * glyph_width / scroll_step_pixels;
static_assert(default_recorded_frames == 768);
inline constexpr unsigned max_scale = 16;
// Recordings at a chosen rate; a GIF's delays are hundredths of a second, so at most 50.
inline constexpr unsigned min_recorded_fps = 24;
inline constexpr unsigned max_recorded_fps = 240;
inline constexpr unsigned max_gif_fps = 50;
// A GIF without --scale: 640 x 480.
inline constexpr unsigned default_gif_scale = 2;
inline constexpr int min_window_width = 320;
inline constexpr int min_window_height = 200;
inline constexpr int max_window_side = 16384;

// An X window's id as XScreenSaver writes it (0x1a00007) or in decimal; X's ids have 29 bits.
std::optional<std::uint32_t> parse_window_id(std::string_view text);

// The arguments after the program's name.
ParsedOptions parse_options(std::span<const std::string_view> arguments);

// The text of --help, made from the table of options (host/option_table.h).
const std::string& usage_text();
