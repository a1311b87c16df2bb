// SPDX-License-Identifier: GPL-2.0-or-later
// From palette indexes to the window's 32-bit ARGB texture: one table lookup a pixel.
#pragma once

#include <cstddef>
#include <cstdint>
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
