// SPDX-License-Identifier: GPL-2.0-or-later
// A terminal's screen as pixels, fed the bytes the sixel renderer writes: cursor moves, clears
// and sixel images, decoded as a terminal does (P2 = 1: pixels an image does not set are kept).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct PixelScreen {
    static constexpr std::uint32_t unset = 0xFFFFFFFF;  // the terminal's own background

    int cell_width;
    int cell_height;
    int width;
    int height;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB
    int row = 0;
    int column = 0;
    std::size_t images = 0;
    std::size_t most_colours = 0;  // the most colour registers one image defined

    PixelScreen(int columns, int rows, int cell_w, int cell_h)
        : cell_width(cell_w),
          cell_height(cell_h),
          width(columns * cell_w),
          height(rows * cell_h),
          pixels(static_cast<std::size_t>(width * height), unset) {}

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    void feed(const std::string& bytes);

  private:
    std::size_t sixel_image(const std::string& bytes, std::size_t at);
};

// What a terminal makes of a sixel colour percentage: 8 bits, rounded.
int from_percent(int percent);

}  // namespace test_support
