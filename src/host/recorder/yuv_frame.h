// SPDX-License-Identifier: GPL-2.0-or-later
// Pictures as planar Y'CbCr for video: each pixel a block of scale_x x scale_y, no filtering,
// the colours converted once per palette rather than once per pixel.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/emulated/dac_colours.h"
#include "platform/emulated/presenter.h"

// Pictures 720 lines and taller are HD and use BT.709, smaller ones BT.601, which is what a
// player assumes when a stream does not say.
inline bool is_high_definition(unsigned height) {
    return height >= 720;
}

struct YuvGeometry {
    unsigned scale_x = 1;
    unsigned scale_y = 1;
    bool subsampled = false;  // 4:2:0 chroma when set, else 4:4:4

    unsigned width() const { return screen_width * scale_x; }
    unsigned height() const { return screen_height * scale_y; }
    unsigned chroma_width() const { return subsampled ? (width() + 1) / 2 : width(); }
    unsigned chroma_height() const { return subsampled ? (height() + 1) / 2 : height(); }
    bool high_definition() const { return is_high_definition(height()); }
};

// Limited-range Y', Cb, Cr of an 8-bit R, G, B colour in the geometry's matrix.
struct YuvColour {
    std::uint8_t y, cb, cr;
};
YuvColour to_yuv(std::uint8_t r, std::uint8_t g, std::uint8_t b, bool high_definition);

struct YuvPlanes {
    std::uint8_t* data[3];
    int stride[3];
};

class YuvConverter {
  public:
    explicit YuvConverter(YuvGeometry geometry);

    void convert(const Picture& picture, const YuvPlanes& out);
    const YuvGeometry& geometry() const { return geometry_; }

  private:
    void load_palette(const Picture& picture);

    YuvGeometry geometry_;
    DacColours colours_;
    std::uint8_t y_[256]{}, cb_[256]{}, cr_[256]{};  // derived from colours_ when it changes
    // For each 4:2:0 chroma column, the two source columns it covers (equal when it covers one).
    std::vector<std::uint16_t> chroma_left_, chroma_right_;
    std::vector<std::uint16_t> column_source_;  // for each output column, its source column
};

// Pictures drawn at the video's own size already (the CRT look's 0xFFRRGGBB words, row after
// row) as 4:2:0 planes: each pixel's Y', and each chroma sample the Cb and Cr of the mean colour
// of the 2 x 2 pixels it covers. The same limited-range matrices as to_yuv, in fixed point. The
// width and the height are even (320N x 240N).
class RgbYuvConverter {
  public:
    RgbYuvConverter(unsigned width, unsigned height);

    // Rows `first` to just before `end` (even, so they cover whole chroma rows) of `words`.
    void convert(std::span<const std::uint32_t> words, const YuvPlanes& out, unsigned first,
                 unsigned end) const;
    void convert(std::span<const std::uint32_t> words, const YuvPlanes& out) const {
        convert(words, out, 0, height_);
    }
    // The same, and then each pixel of a 2 x 2 block of more than one colour given the Y' that
    // brings its light (crt::light_gamma) nearest its own under the block's shared Cb and Cr:
    // the blended edges of frames at a rate keep their light, so their motion stays even.
    void convert_keeping_light(std::span<const std::uint32_t> words, const YuvPlanes& out) const;

  private:
    struct Row {
        std::int32_t r, g, b, offset;  // in 1/65536 of a level, for 8-bit R, G, B
    };
    unsigned width_;
    unsigned height_;
    Row y_{}, cb_{}, cr_{};
};
