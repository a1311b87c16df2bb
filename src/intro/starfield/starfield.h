// SPDX-License-Identifier: GPL-2.0-or-later
// Up to 250 stars flying out of the depth towards the viewer, around the message band.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t star_slots = 250;
inline constexpr std::uint16_t spawn_depth = 4096;

// The centre of projection: stars fly out from the middle of the screen.
inline constexpr std::uint16_t centre_column = 160;
inline constexpr std::uint16_t centre_row = 100;
// A star's shade counts from this palette entry (entries 5..22 of the start palette).
inline constexpr std::uint8_t first_star_colour = 5;

struct StarRecord {
    std::int16_t x = 0;               // world position, table value x 8; negative is left
    std::int16_t y = 0;               // negative is up
    std::uint16_t depth = 0;          // 0 marks a free slot
    std::uint16_t screen_offset = 0;  // the pixel this slot drew last
    std::uint8_t colour_bias = 0;     // added to the depth's high byte to pick the shade
};

struct Starfield {
    StarRecord stars[star_slots] = {};
    std::uint16_t active_count = 0;  // slots whose depth is not 0
    std::uint16_t x_index = 250;     // next x in the star table
    std::uint16_t y_index = 125;     // next y, always 125 places behind
    std::uint16_t speed = 20;        // depth lost per frame
};

extern Starfield starfield;

// Fills free slots lowest first from the star table.
void spawn_stars();

// Erases, projects, draws and advances every live star, retiring those that leave the screen or
// land on the band's rows.
void draw_stars();
