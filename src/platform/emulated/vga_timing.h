// SPDX-License-Identifier: GPL-2.0-or-later
// The VGA's timing in mode 13h: a 25.175 MHz dot clock, 800 dots a line (visible and blanked)
// and 449 lines a frame, so a vertical retrace begins 70.086 times a second (every 14.268 ms).
#pragma once

#include <cstdint>
#include <ratio>

inline constexpr std::intmax_t vga_dot_clock_hz = 25'175'000;
inline constexpr std::intmax_t vga_dots_per_frame = 800 * 449;

// Retraces a second, exactly: 125875/1796.
using RetraceRate = std::ratio<vga_dot_clock_hz, vga_dots_per_frame>;
// Seconds from one retrace to the next, exactly.
using RetracePeriod = std::ratio_divide<std::ratio<1>, RetraceRate>;
inline constexpr double retrace_hz = static_cast<double>(RetraceRate::num) / RetraceRate::den;

// The frame rate written into video files and streams: the retrace rate to the millihertz,
// 70.086 Hz, whose fraction (35043/500) players and encoders take in without complaint.
using StreamRate =
    std::ratio<(RetraceRate::num * 1000 + RetraceRate::den / 2) / RetraceRate::den, 1000>;
static_assert(RetraceRate::num == 125875 && RetraceRate::den == 1796);
static_assert(StreamRate::num == 35043 && StreamRate::den == 500,
              "the rate every recording made so far carries");
