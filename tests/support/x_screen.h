// SPDX-License-Identifier: GPL-2.0-or-later
// What an X server's screen shows, read back as a client of its own sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// 0xRRGGBB a pixel, row by row; empty when the server cannot be read.
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// The top left `width` x `height` of the screen of `display_name` (":3").
Screen read_screen(const std::string& display_name, int width, int height);

// The whole of `window` (by its id), as another client reads it from the server; empty when
// there is no such window.
Screen read_window(const std::string& display_name, unsigned long window);

}  // namespace test_support
