// SPDX-License-Identifier: GPL-2.0-or-later
// The message band: rows 90..99, fed two glyph columns from the right every frame.
#pragma once

#include <cstdint>

// The band moves this many pixels left every frame.
inline constexpr std::uint16_t scroll_step_pixels = 2;

// The band's rows: the message runs in rows 90..99. Row 100 below them is its spare row, which
// the band's move reads at its very end and no star may draw on, so it stays black.
inline constexpr std::uint16_t band_first_row = 90;
inline constexpr std::uint16_t band_rows = 10;
inline constexpr std::uint16_t band_spare_row = band_first_row + band_rows;

struct Scroller {
    std::uint16_t message_position = 0;  // next character of the message to fetch
    std::uint16_t glyph_cell = 0;        // cell of the character being fed in
    std::uint16_t column_pair = 0;       // 0..3: which two of its eight columns come next
};

extern Scroller scroller;

// Writes the next two glyph columns into the band and moves the band two pixels left.
void scroll_step();
