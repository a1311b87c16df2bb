// The host program's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct Options {
    bool help = false;
    bool version = false;
    std::optional<std::string> record;         // picture file pattern
    std::optional<std::uint64_t> loop_frames;  // frames before Esc is pressed
};

// What parse_options made of the arguments; `error` is set, and one line long, when they are bad.
struct ParsedOptions {
    Options options;
    std::string error;
};

inline constexpr std::uint64_t max_loop_frames = 1'000'000'000;
inline constexpr std::uint64_t default_recorded_frames = 768;  // one pass of the message

// The arguments after the program's name.
ParsedOptions parse_options(std::span<const std::string_view> arguments);

extern const char usage_text[];
