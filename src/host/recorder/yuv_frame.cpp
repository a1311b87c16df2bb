// SPDX-License-Identifier: GPL-2.0-or-later
// Block scaling and colour conversion.
#include "host/recorder/yuv_frame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "host/look/crt_model.h"

// Turns pictures into limited-range Y'CbCr planes by two routes. Palette pictures go through
// tables of 256 possible indices, refilled with to_yuv() when the palette changes, and are scaled
// up in whole blocks. Pictures of packed RGB words go through fixed-point sums to 4:2:0, and a
// slower variant then adjusts the luma so that shared chroma does not change a pixel's brightness.
// Both routes pick the matrix by whether the output counts as high definition, and both write into
// planes the caller provides, at the caller's strides.
YuvColour to_yuv(std::uint8_t r, std::uint8_t g, std::uint8_t b, bool high_definition) {
    // The BT.709 weights for high definition, BT.601 otherwise. Green takes what is left of 1, so
    // white gives y = 1 exactly in principle and greys carry no colour.
    const double kr = high_definition ? 0.2126 : 0.299;
    const double kb = high_definition ? 0.0722 : 0.114;
    const double rf = r / 255.0, gf = g / 255.0, bf = b / 255.0;
    const double y = kr * rf + (1 - kr - kb) * gf + kb * bf;
    // The divisor brings the difference into -0.5 to 0.5: pure blue has y = kb, so cb = (1 - kb) /
    // (2 * (1 - kb)) = 0.5.
    const double cb = (bf - y) / (2 * (1 - kb));
    const double cr = (rf - y) / (2 * (1 - kr));
    auto level = [](double v) { return static_cast<std::uint8_t>(std::lround(v)); };
    // Luma runs from 16 to 235 and chroma from 16 to 240 around 128: white gives 235, 128, 128,
    // and pure blue a Cb of 128 + 112 = 240.
    return {level(16 + 219 * y), level(128 + 224 * cb), level(128 + 224 * cr)};
}

YuvConverter::YuvConverter(YuvGeometry geometry) : geometry_(geometry) {
    // Maps output columns to source columns once, so convert() needs no division per pixel. At
    // scale_x 5, columns 0 to 4 read source column 0 and column 5 reads column 1.
    for (unsigned x = 0; x < geometry_.width(); ++x) {
        column_source_.push_back(static_cast<std::uint16_t>(x / geometry_.scale_x));
    }
    if (!geometry_.subsampled) {
        return;  // full chroma comes with the luma, pixel by pixel
    }
    // A chroma sample spans two output columns, which may fall in different source pixels: at
    // scale_x 5, sample 2 covers columns 4 and 5, hence source columns 0 and 1.
    for (unsigned cx = 0; cx < geometry_.chroma_width(); ++cx) {
        const unsigned left = cx * 2;
        const unsigned right = std::min(left + 1, geometry_.width() - 1);
        chroma_left_.push_back(static_cast<std::uint16_t>(left / geometry_.scale_x));
        chroma_right_.push_back(static_cast<std::uint16_t>(right / geometry_.scale_x));
    }
}

void YuvConverter::load_palette(const Picture& picture) {
    // When update() returns false, the tables filled for an earlier picture are used again.
    if (!colours_.update(picture)) {
        return;
    }
    for (unsigned entry = 0; entry < dac_entries; ++entry) {
        const Rgb rgb = colours_.rgb(static_cast<std::uint8_t>(entry));
        const YuvColour c = to_yuv(rgb.r, rgb.g, rgb.b, geometry_.high_definition());
        y_[entry] = c.y;
        cb_[entry] = c.cb;
        cr_[entry] = c.cr;
    }
}

void YuvConverter::convert(const Picture& picture, const YuvPlanes& out) {
    load_palette(picture);
    const unsigned sy = geometry_.scale_y;
    const std::size_t width = geometry_.width();
    const std::uint16_t* columns = column_source_.data();
    for (unsigned row = 0; row < screen_height; ++row) {
        const std::uint8_t* source = picture.pixels.data() + std::size_t{row} * screen_width;
        // One output row through the column map, then copied down; a loop of repeats per pixel
        // would become a call per pixel. Full chroma is made in the same pass.
        std::uint8_t* first[3];
        // Subsampled chroma is left to the second half of convert(), since its lines do not match
        // the luma lines.
        const unsigned planes = geometry_.subsampled ? 1 : 3;
        for (unsigned plane = 0; plane < planes; ++plane) {
            first[plane] = out.data[plane] + std::ptrdiff_t{out.stride[plane]} * (row * sy);
        }
        if (planes == 1) {
            for (std::size_t x = 0; x < width; ++x) {
                first[0][x] = y_[source[columns[x]]];
            }
        } else if (width == screen_width) {
            // At scale 1 the column map would be the identity, so the lookup is skipped.
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint8_t index = source[x];
                first[0][x] = y_[index];
                first[1][x] = cb_[index];
                first[2][x] = cr_[index];
            }
        } else {
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint8_t index = source[columns[x]];
                first[0][x] = y_[index];
                first[1][x] = cb_[index];
                first[2][x] = cr_[index];
            }
        }
        for (unsigned plane = 0; plane < planes; ++plane) {
            for (unsigned copy = 1; copy < sy; ++copy) {
                std::memcpy(first[plane] + std::ptrdiff_t{out.stride[plane]} * copy, first[plane],
                            width);
            }
        }
    }
    if (!geometry_.subsampled) {
        return;
    }

    // 4:2:0 chroma: the mean of the (up to four) source pixels a sample covers, rounded.
    unsigned previous_top = ~0u, previous_bottom = ~0u;
    for (unsigned cy = 0; cy < geometry_.chroma_height(); ++cy) {
        const unsigned top = cy * 2 / sy;
        const unsigned bottom = std::min(cy * 2 + 1, geometry_.height() - 1) / sy;
        std::uint8_t* cb_line = out.data[1] + std::ptrdiff_t{out.stride[1]} * cy;
        std::uint8_t* cr_line = out.data[2] + std::ptrdiff_t{out.stride[2]} * cy;
        if (top == previous_top && bottom == previous_bottom) {
            std::memcpy(cb_line, cb_line - out.stride[1], geometry_.chroma_width());
            std::memcpy(cr_line, cr_line - out.stride[2], geometry_.chroma_width());
            continue;
        }
        previous_top = top;
        previous_bottom = bottom;
        const std::uint8_t* upper = picture.pixels.data() + std::size_t{top} * screen_width;
        const std::uint8_t* lower = picture.pixels.data() + std::size_t{bottom} * screen_width;
        for (unsigned cx = 0; cx < geometry_.chroma_width(); ++cx) {
            const std::uint8_t a = upper[chroma_left_[cx]], b = upper[chroma_right_[cx]];
            const std::uint8_t c = lower[chroma_left_[cx]], d = lower[chroma_right_[cx]];
            // The sum is taken in int, so four bytes cannot overflow, and the 2 rounds to nearest:
            // 100, 100, 101, 101 give 404 / 4 = 101. Four equal values come back unchanged.
            cb_line[cx] = static_cast<std::uint8_t>((cb_[a] + cb_[b] + cb_[c] + cb_[d] + 2) / 4);
            cr_line[cx] = static_cast<std::uint8_t>((cr_[a] + cr_[b] + cr_[c] + cr_[d] + 2) / 4);
        }
    }
}

namespace {

constexpr double fixed_one = 65536.0;

// Sixteen fractional bits: 16.5 becomes 1081344.
std::int32_t fixed(double value) {
    return static_cast<std::int32_t>(std::lround(value * fixed_one));
}

// The shift drops the fraction downwards, so the half already in the offsets makes it round to
// nearest. Clamping comes before the narrowing, which would otherwise wrap.
std::uint8_t from_fixed(std::int32_t value, unsigned shift) {
    return static_cast<std::uint8_t>(std::clamp(value >> shift, 0, 255));
}

}  // namespace

namespace {

// Linear light of an 8-bit level, with the looks' gamma.
const std::array<double, 256>& level_light_table() {
    // Built on the first call and only read afterwards; the language makes that first
    // initialisation happen once even with several threads calling.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> light{};
        for (std::size_t level = 0; level < light.size(); ++level) {
            light[level] = std::pow(static_cast<double>(level) / 255.0, crt::light_gamma);
        }
        return light;
    }();
    return table;
}

}  // namespace

RgbYuvConverter::RgbYuvConverter(unsigned width, unsigned height) : width_(width), height_(height) {
    // convert() walks whole 2 x 2 blocks, so an odd last row or column would never be written.
    if (width % 2 != 0 || height % 2 != 0) {
        throw std::invalid_argument("RgbYuvConverter: 4:2:0 needs an even width and height");
    }
    const bool hd = is_high_definition(height);
    const double kr = hd ? 0.2126 : 0.299;
    const double kb = hd ? 0.0722 : 0.114;
    const double kg = 1 - kr - kb;
    // Per 8-bit level; the offsets add the half for rounding.
    const double luma = 219.0 / 255.0;
    // White sums to 219 + 16.5 = 235.5, which the shift cuts to 235.
    y_ = {fixed(luma * kr), fixed(luma * kg), fixed(luma * kb), fixed(16.5)};
    const double blue = 224.0 / 255.0 / (2 * (1 - kb));
    // The three colour factors sum to zero apart from rounding, so a grey leaves just the offset
    // and gives 128.
    cb_ = {fixed(-blue * kr), fixed(-blue * kg), fixed(blue * (1 - kb)), fixed(128.5)};
    const double red = 224.0 / 255.0 / (2 * (1 - kr));
    cr_ = {fixed(red * (1 - kr)), fixed(-red * kg), fixed(-red * kb), fixed(128.5)};
}

// Converts rows `first` up to `end`, both rounded down to even: bands split at row 7 meet at row
// 6, without a gap or an overlap. It changes no member, and separate bands write separate lines.
// `words` holds the whole picture, rows packed at width_ words, whichever band is asked for.
void RgbYuvConverter::convert(std::span<const std::uint32_t> words, const YuvPlanes& out,
                              unsigned first, unsigned end) const {
    // Two rows at a time: each 2 x 2 pixels give their four Y' and, from their summed colours,
    // one Cb and one Cr (four times the offset, and a shift that divides by four as well).
    for (unsigned cy = first / 2; cy < std::min(end, height_) / 2; ++cy) {
        const std::uint32_t* rows[2] = {words.data() + std::size_t{cy * 2} * width_,
                                        words.data() + std::size_t{cy * 2 + 1} * width_};
        std::uint8_t* luma[2] = {out.data[0] + std::ptrdiff_t{out.stride[0]} * (cy * 2),
                                 out.data[0] + std::ptrdiff_t{out.stride[0]} * (cy * 2 + 1)};
        std::uint8_t* cb_line = out.data[1] + std::ptrdiff_t{out.stride[1]} * cy;
        std::uint8_t* cr_line = out.data[2] + std::ptrdiff_t{out.stride[2]} * cy;
        for (unsigned cx = 0; cx < width_ / 2; ++cx) {
            std::int32_t r = 0, g = 0, b = 0;
            for (unsigned dy = 0; dy < 2; ++dy) {
                for (unsigned dx = 0; dx < 2; ++dx) {
                    const std::uint32_t word = rows[dy][cx * 2 + dx];
                    // Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7; the top byte is
                    // ignored.
                    const auto red = static_cast<std::int32_t>((word >> 16) & 0xFFU);
                    const auto green = static_cast<std::int32_t>((word >> 8) & 0xFFU);
                    const auto blue = static_cast<std::int32_t>(word & 0xFFU);
                    luma[dy][cx * 2 + dx] =
                        from_fixed(y_.r * red + y_.g * green + y_.b * blue + y_.offset, 16);
                    r += red;
                    g += green;
                    b += blue;
                }
            }
            // Four pure blue pixels sum to b = 1020, giving 4 * 112 + 4 * 128.5 = 962 before the
            // shift's division by four, so 240.5 and then 240. The scaled sums stay far below the
            // int32 limit.
            cb_line[cx] = from_fixed(cb_.r * r + cb_.g * g + cb_.b * b + 4 * cb_.offset, 18);
            cr_line[cx] = from_fixed(cr_.r * r + cr_.g * g + cr_.b * b + 4 * cr_.offset, 18);
        }
    }
}

// Averaged chroma shifts the decoded colour of pixels that differ from their neighbours, and with
// it their light. This keeps the chroma of convert() and searches, for each pixel of a mixed
// block, the Y' whose decoded light comes closest to the source pixel's.
void RgbYuvConverter::convert_keeping_light(std::span<const std::uint32_t> words,
                                            const YuvPlanes& out) const {
    // Must run first: the loops below read the finished Cb and Cr back from the planes, and blocks
    // of one colour keep the luma written here.
    convert(words, out);
    const bool hd = is_high_definition(height_);
    // The same weights as in the constructor; with others, the decoding below would not undo the
    // matrix that made the chroma.
    const double kr = hd ? 0.2126 : 0.299;
    const double kb = hd ? 0.0722 : 0.114;
    const double kg = 1 - kr - kb;
    const std::array<double, 256>& light = level_light_table();
    // Light as the eye weighs the channels, the matrix's own weights.
    const auto luminance = [&](double r, double g, double b) { return kr * r + kg * g + kb * b; };
    // Luma plus a colour shift can leave 0 to 1, so the level is clamped before it indexes the
    // table.
    const auto level = [](double value) {
        return static_cast<std::size_t>(std::clamp(std::lround(value * 255.0), 0L, 255L));
    };
    for (unsigned cy = 0; cy < height_ / 2; ++cy) {
        for (unsigned cx = 0; cx < width_ / 2; ++cx) {
            const std::uint32_t* top = words.data() + std::size_t{cy * 2} * width_ + cx * 2;
            const std::uint32_t* bottom = top + width_;
            if (top[0] == top[1] && top[0] == bottom[0] && top[0] == bottom[1]) {
                continue;  // one colour: its chroma is its own
            }
            // What a decoder makes of Y' with the block's Cb and Cr, as R', G', B' from 0 to 1.
            const double cb =
                (out.data[1][std::ptrdiff_t{out.stride[1]} * cy + cx] - 128.0) / 224.0;
            const double cr =
                (out.data[2][std::ptrdiff_t{out.stride[2]} * cy + cx] - 128.0) / 224.0;
            // The matrix solved backwards: R' - Y' is 2 * (1 - kr) * cr, and likewise for blue.
            // Green follows because the three shifts, weighted by kr, kg and kb, must cancel out
            // in Y'.
            const double red_shift = 2 * (1 - kr) * cr;
            const double blue_shift = 2 * (1 - kb) * cb;
            const double green_shift = -(kr * red_shift + kb * blue_shift) / kg;
            const auto decoded_light = [&](int y) {
                const double luma = (y - 16) / 219.0;
                return luminance(light[level(luma + red_shift)], light[level(luma + green_shift)],
                                 light[level(luma + blue_shift)]);
            };
            for (unsigned dy = 0; dy < 2; ++dy) {
                const std::uint32_t* row = dy == 0 ? top : bottom;
                std::uint8_t* luma_row =
                    out.data[0] + std::ptrdiff_t{out.stride[0]} * (cy * 2 + dy) + cx * 2;
                for (unsigned dx = 0; dx < 2; ++dx) {
                    const std::uint32_t word = row[dx];
                    // The light of the source pixel itself, before any chroma was shared.
                    const double wanted =
                        luminance(light[(word >> 16) & 0xFFU], light[(word >> 8) & 0xFFU],
                                  light[word & 0xFFU]);
                    // The decoded light grows with Y': the least Y' that reaches it, or the one
                    // below where that is nearer.
                    int low = 16;
                    int high = 235;
                    // Bisects the 220 luma levels in at most 8 steps. `middle` is always below
                    // `high`, so both branches shrink the range; if even 235 is too dark, the
                    // search ends there.
                    while (low < high) {
                        const int middle = (low + high) / 2;
                        if (decoded_light(middle) < wanted) {
                            low = middle + 1;
                        } else {
                            high = middle;
                        }
                    }
                    // With 0.50 wanted, 0.53 at `low` and 0.49 one below, 0.01 is less than 0.03
                    // and the lower level wins; a tie keeps `low`. The test against 16 keeps the
                    // result within the luma range.
                    if (low > 16 && wanted - decoded_light(low - 1) < decoded_light(low) - wanted) {
                        --low;
                    }
                    luma_row[dx] = static_cast<std::uint8_t>(low);
                }
            }
        }
    }
}
