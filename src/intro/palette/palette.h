// SPDX-License-Identifier: GPL-2.0-or-later
// The intro's colours: the start palette, the copy of the whole DAC taken at start, and the fade.
#pragma once

#include <cstdint>

#include "platform/platform.h"

inline constexpr std::uint16_t start_palette_entries = 23;

// Indexes 0..22: background, the font's reds, and the grey ramp of the stars (5 + depth / 256).
inline constexpr std::uint8_t start_palette[start_palette_entries * 3] = {
    0,  0,  0,  0,  0,  0,  52, 0,  0,  42, 0,  0,  32, 0,  0,  0,  0,  0,  45, 45, 45, 42, 42,
    42, 39, 39, 39, 36, 36, 36, 33, 33, 33, 30, 30, 30, 27, 27, 27, 24, 24, 24, 21, 21, 21, 18,
    18, 18, 15, 15, 15, 12, 12, 12, 9,  9,  9,  6,  6,  6,  3,  3,  3,  0,  0,  0,  0,  0,  0,
};

// All 256 DAC entries, entry 0 first, R, G, B each.
struct DacImage {
    std::uint8_t components[dac_components] = {};
};

inline constexpr std::uint16_t fade_steps = 64;

// The saved palette; the fade darkens it in place.
extern DacImage dac_image;

void load_start_palette();
void save_palette();
void fade_out();
