// SPDX-License-Identifier: GPL-2.0-or-later
// Pictures as 8-bit indexed PNG files whose palette is the DAC: the recorder's stills and
// sequences, and the window's screenshots; and pictures drawn with a look, in truecolour.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/emulated/presenter.h"

// A 320 x 200 PNG with the DAC as its palette, up to the highest index the picture uses, and a
// pHYs chunk giving the pixels' 5:6 shape on a 4:3 screen; with a `square_scale` N, 320N x 240N
// with square pixels. The same picture always gives the same bytes.
std::vector<std::uint8_t> encode_png(const Picture& picture, unsigned square_scale = 0);

// A truecolour PNG (8-bit R, G, B) of `width` x `height` pixels given as 0xFFRRGGBB words, row
// after row, with square pixels: pictures drawn with the CRT look, whose colours are far more
// than a palette holds. The same pixels always give the same bytes. With `five_by_six`, a
// 320 x 200 picture's pHYs chunk gives the pixels' 5:6 shape, as encode_png's does.
std::vector<std::uint8_t> encode_png_rgb(std::span<const std::uint32_t> words, unsigned width,
                                         unsigned height, bool five_by_six = false);
