// SPDX-License-Identifier: GPL-2.0-or-later
// The colours the video BIOS loads with mode 13h: 16 CGA colours, 16 greys, then nine rings of
// 24 hues (three saturations at each of three intensities), and 8 black entries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace default_palette_detail {

constexpr void put(std::array<std::uint8_t, dac_components>& dac, int entry, int r, int g, int b) {
    const auto at = static_cast<std::size_t>(entry) * 3;
    dac[at + 0] = static_cast<std::uint8_t>(r);
    dac[at + 1] = static_cast<std::uint8_t>(g);
    dac[at + 2] = static_cast<std::uint8_t>(b);
}

// A ring of 24 hues from blue through magenta, red, yellow, green and cyan back towards blue,
// mixing a low and a high level through three steps between them.
constexpr void put_ring(std::array<std::uint8_t, dac_components>& dac, int first,
                        const int (&levels)[5]) {
    const int lo = levels[0];
    const int hi = levels[4];
    for (int step = 0; step < 4; ++step) {
        put(dac, first + step, levels[step], lo, hi);           // blue to magenta
        put(dac, first + 4 + step, hi, lo, levels[4 - step]);   // magenta to red
        put(dac, first + 8 + step, hi, levels[step], lo);       // red to yellow
        put(dac, first + 12 + step, levels[4 - step], hi, lo);  // yellow to green
        put(dac, first + 16 + step, lo, hi, levels[step]);      // green to cyan
        put(dac, first + 20 + step, lo, levels[4 - step], hi);  // cyan to blue
    }
}

constexpr std::array<std::uint8_t, dac_components> build() {
    std::array<std::uint8_t, dac_components> dac{};
    constexpr int cga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i) {
        put(dac, i, cga[i][0], cga[i][1], cga[i][2]);
    }
    constexpr int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) {
        put(dac, 16 + i, greys[i], greys[i], greys[i]);
    }
    constexpr int rings[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    };
    for (int ring = 0; ring < 9; ++ring) {
        put_ring(dac, 32 + 24 * ring, rings[ring]);
    }
    return dac;  // 248..255 stay black
}

}  // namespace default_palette_detail

inline constexpr std::array<std::uint8_t, dac_components> mode_13h_default_palette =
    default_palette_detail::build();
