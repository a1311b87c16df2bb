// SPDX-License-Identifier: GPL-2.0-or-later
// From palette indexes to the window's 32-bit ARGB texture: one table lookup a pixel.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/emulated/dac_colours.h"

// Writes 320 x 200 pixels in the colours' ARGB words, each row `pitch` bytes after the one
// before.
void write_texture_rows(const DacColours& colours,
                        std::span<const std::uint8_t, frame_buffer_size> pixels, void* out,
                        std::size_t pitch);
// The same for picture rows `first` to just before `end` only, the first of them at `out`.
void write_texture_rows(const DacColours& colours,
                        std::span<const std::uint8_t, frame_buffer_size> pixels, void* out,
                        std::size_t pitch, std::size_t first, std::size_t end);

// The same from the picture's colours as 0xFFRRGGBB words (a span's, for smooth motion).
void write_texture_rows(std::span<const std::uint32_t, frame_buffer_size> argb, void* out,
                        std::size_t pitch, std::size_t first, std::size_t end);

// Changed rows closer than this are uploaded in one go with the unchanged ones between them.
inline constexpr std::size_t texture_row_gap = 8;

// Calls upload(first, end) for each run of picture rows in which `now` differs from `before`
// (rows `first` to just before `end`), runs closer than texture_row_gap rows taken as one.
template <typename Upload>
void for_each_changed_run(std::span<const std::uint8_t, frame_buffer_size> now,
                          std::span<const std::uint8_t, frame_buffer_size> before,
                          Upload&& upload) {
    const auto differs = [&](std::size_t row) {
        return std::memcmp(now.data() + row * screen_width, before.data() + row * screen_width,
                           screen_width) != 0;
    };
    std::size_t row = 0;
    while (row < screen_height) {
        if (!differs(row)) {
            ++row;
            continue;
        }
        std::size_t end = row + 1;  // just past the last changed row of the run
        for (std::size_t next = end; next < screen_height && next < end + texture_row_gap; ++next) {
            if (differs(next)) {
                end = next + 1;
            }
        }
        upload(row, end);
        row = end;
    }
}

// The runs of rows in which `changed` (a span's changed pixels, SpanColours::changed) has a 1.
template <typename Upload>
void for_each_marked_run(std::span<const std::uint8_t, frame_buffer_size> changed,
                         Upload&& upload) {
    static const std::array<std::uint8_t, frame_buffer_size> unchanged{};
    for_each_changed_run(changed, unchanged, upload);
}
