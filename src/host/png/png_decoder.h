// SPDX-License-Identifier: GPL-2.0-or-later
// Reading a PNG of the project's own (the icon) back as RGBA pixels.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // R, G, B, A a pixel, row by row; empty if unreadable
};

RgbaImage decode_png_rgba(std::span<const std::uint8_t> file);
