// SPDX-License-Identifier: GPL-2.0-or-later
// The DAC's colours as the desktop's pixels, the same colours the recordings carry.
#include "host/drawing/texture_rows.h"

#include <array>
#include <cstring>

void write_texture_rows(const DacColours& colours,
                        std::span<const std::uint8_t, frame_buffer_size> pixels, void* out,
                        std::size_t pitch) {
    write_texture_rows(colours, pixels, out, pitch, 0, screen_height);
}

void write_texture_rows(const DacColours& colours,
                        std::span<const std::uint8_t, frame_buffer_size> pixels, void* out,
                        std::size_t pitch, std::size_t first, std::size_t end) {
    const std::array<std::uint32_t, dac_entries>& argb = colours.argb_words();
    const std::uint8_t* source = pixels.data() + first * screen_width;
    auto* row_bytes = static_cast<unsigned char*>(out);
    for (std::size_t row = first; row < end; ++row, row_bytes += pitch) {
        std::uint32_t converted[screen_width];
        for (std::size_t column = 0; column < screen_width; ++column) {
            converted[column] = argb[source[column]];
        }
        // The texture's rows need not be aligned for 32-bit stores, so the row goes in whole.
        std::memcpy(row_bytes, converted, sizeof converted);
        source += screen_width;
    }
}

void write_texture_rows(std::span<const std::uint32_t, frame_buffer_size> argb, void* out,
                        std::size_t pitch, std::size_t first, std::size_t end) {
    auto* row_bytes = static_cast<unsigned char*>(out);
    for (std::size_t row = first; row < end; ++row, row_bytes += pitch) {
        std::memcpy(row_bytes, argb.data() + row * screen_width, screen_width * 4);
    }
}
