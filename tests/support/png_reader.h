// SPDX-License-Identifier: GPL-2.0-or-later
// Reads back the PNG pictures the recorder writes: indexed, or truecolour with the CRT look.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace test_support {

struct DecodedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    std::vector<std::uint8_t> palette;  // R, G, B per entry, 8 bits
    std::vector<std::uint8_t> pixels;   // one palette index per pixel, or R, G, B in truecolour
    std::uint32_t pixels_per_unit_x = 0;
    std::uint32_t pixels_per_unit_y = 0;
    int unit = -1;
};

std::optional<DecodedPng> decode_png(const std::vector<std::uint8_t>& bytes);
// The PNG file at `path`, read whole and decoded; nothing when it is missing or not a PNG.
std::optional<DecodedPng> read_png(const std::filesystem::path& path);

}  // namespace test_support
