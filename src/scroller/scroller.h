// The message band: rows 90..99, fed two glyph columns from the right every frame.
#pragma once

#include <cstdint>

// The band moves this many pixels left every frame.
inline constexpr std::uint16_t scroll_step_pixels = 2;

struct Scroller {
    std::uint16_t message_position = 0;  // next character of the message to fetch
    std::uint16_t glyph_cell = 0;        // cell of the character being fed in
    std::uint16_t column_pair = 0;       // 0..3: which two of its eight columns come next
};

extern Scroller scroller;

// Writes the next two glyph columns into the band and moves the band two pixels left.
void scroll_step();
