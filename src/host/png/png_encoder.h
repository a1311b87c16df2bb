// Pictures as 8-bit indexed PNG files whose palette is the DAC: the recorder's stills and
// sequences, and the window's screenshots.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/emulated/dac_colours.h"
#include "platform/emulated/presenter.h"

enum class PixelShape { five_by_six, square };

// Palette indexes, row by row, `width` to a row.
struct IndexedImage {
    const std::uint8_t* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelShape shape = PixelShape::square;  // five_by_six gives the pHYs chunk of a 4:3 screen
    // Not 0: a 320 x 200 picture made 320N x 240N with square pixels, its rows repeated as
    // evenly as they go (square_pixels.h); `width` and `height` are the picture's.
    unsigned square_scale = 0;
};

// A 320 x 200 PNG with the DAC as its 256-entry palette and a pHYs chunk giving the pixels'
// 5:6 shape on a 4:3 screen; with a `square_scale` N, 320N x 240N with square pixels. The same
// picture always gives the same bytes.
std::vector<std::uint8_t> encode_png(const Picture& picture, unsigned square_scale = 0);

// Any size of indexed image with the colours as its 256-entry palette.
std::vector<std::uint8_t> encode_png(const IndexedImage& image, const DacColours& colours);
