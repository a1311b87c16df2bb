// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look, defined once: what a VGA monitor of the early nineties shows of mode 13h at one
// device pixel of a picture drawn W x H pixels large. Every way of drawing the look (the
// window's processor tables and shader, the page's shader, the recorder) is measured against
// these functions.
//
// The model, in linear light:
//  - The monitor scans each of the 200 rows twice: 400 beam lines. Across a line the beam is a
//    Gaussian, narrow where the phosphor is lit dimly and wider where it is lit brightly, so the
//    dark gap between two lines narrows in bright strokes. Each beam carries its pixel's light:
//    a flat field keeps its brightness.
//  - A device row takes the light of the beams over its own height, which anti-aliases the
//    lines; a device column the light of the picture columns it covers.
//  - The phosphors glow behind stripes of red, green and blue, one device pixel each (a shadow
//    mask's dots are finer than a display can draw at these sizes, and would beat with the
//    lines); the stripes are brighter than the mean where they let their own colour through.
//  - A little of every pixel's light is spread into its eight neighbours (the glass's glow).
//  - Below about 3 device pixels a beam line there is no room for a line and a gap, and the
//    mask and the beams fade smoothly to plain pixels, so a small window shows no moire.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/emulated/dac_colours.h"
#include "platform/platform.h"

namespace motion {
class SpanLight;
}

namespace crt {

// Light is added in linear terms; the DAC's levels and the colours sent to a display are
// gamma-encoded with the exponent of the displays we draw on. With every effect faded out, a
// pixel comes back as the DAC's own colour.
inline constexpr double light_gamma = 2.2;
inline constexpr int beam_lines = screen_height * 2;
// The beam's standard deviation across a line, in line pitches: about half a pitch wide at half
// height when dark, nearly touching its neighbours when bright.
inline constexpr double beam_sigma_dark = 0.25;
inline constexpr double beam_sigma_bright = 0.45;
// Stripes: the lit one lets its colour through at `mask_lit`, the other two at `mask_dim`, and
// the mean over the three is 1, so the mask changes no flat field's brightness before clipping.
inline constexpr int mask_period = 3;
inline constexpr double mask_dim = 0.75;
inline constexpr double mask_lit = 3.0 - 2.0 * mask_dim;
// The glow: this share of each pixel's light comes from the 3 x 3 pixels around it, weighted
// 1/4, 1/2, 1/4 each way (the pixel itself among them).
inline constexpr double glow_share = 0.15;
inline constexpr std::array<double, 3> glow_taps = {0.25, 0.5, 0.25};
// Device pixels per beam line where the fade from plain pixels begins and where it is complete.
inline constexpr double fade_begin = 2.0;
inline constexpr double fade_end = 3.0;
// A device row takes light from this many picture rows, starting one above the row its top
// edge is in: rows further away give less than a 10,000th.
inline constexpr int rows_per_device_row = 4;

static_assert(mask_lit > 1.0 && mask_dim < 1.0);
static_assert(glow_taps[0] + glow_taps[1] + glow_taps[2] == 1.0);
static_assert(fade_begin < fade_end);

// A DAC level (6 bits) as linear light, 0 to 1.
double level_light(std::uint8_t level);
// Linear light (clipped to 0..1) as an 8-bit display level.
std::uint8_t encode_light(double light);

// How much of the mask and the beams a picture `target_height` device pixels tall shows: 0 for
// plain pixels, 1 for all of it, smoothly between.
double look_strength(int target_height);

// The beam's width (standard deviation, in line pitches) at `light`.
double beam_sigma(double light);
// Gaussian cumulative distribution, for the light of a beam over a span.
double normal_cdf(double z);

// The part of the picture a device pixel covers, in picture units (columns, or beam lines).
struct Extent {
    double begin = 0;
    double end = 0;
};
Extent device_column_extent(int x, int target_width);  // in picture columns
Extent device_row_lines(int y, int target_height);     // in beam lines
// The first picture row a device row takes light from (it may be -1; rows outside give none).
int first_source_row(const Extent& lines);

// The mean light that picture row `row`, lit at `light`, sends into the device row covering
// `lines`, with the look at `strength`: its beams', mixed with plain pixels' by the strength.
double row_light(double light, int row, const Extent& lines, double strength);
// The part of `lines` that picture row `row` covers as a plain pixel (0 to 1).
double row_cover(int row, const Extent& lines);
// The part of device column `columns` that picture column `column` covers (0 to 1).
double column_cover(int column, const Extent& columns);

// The mask's factor for `channel` (0 red, 1 green, 2 blue) at device column `x`.
double mask_factor(int x, int channel, double strength);

// The picture as linear light per channel, and its glow, for the functions below.
class SourceLight {
  public:
    float light(int channel, int row, int column) const { return light_[at(channel, row, column)]; }
    float glow(int channel, int row, int column) const { return glow_[at(channel, row, column)]; }

  private:
    friend void compute_source_light(std::span<const std::uint8_t, frame_buffer_size> pixels,
                                     std::span<const std::uint8_t, dac_components> dac,
                                     SourceLight& out);
    friend void compute_source_light(const motion::SpanLight& light, SourceLight& out);
    void compute_glow();
    static std::size_t at(int channel, int row, int column) {
        return static_cast<std::size_t>((channel * screen_height + row) * screen_width + column);
    }
    std::array<float, 3 * frame_buffer_size> light_{};
    std::array<float, 3 * frame_buffer_size> glow_{};
};
void compute_source_light(std::span<const std::uint8_t, frame_buffer_size> pixels,
                          std::span<const std::uint8_t, dac_components> dac, SourceLight& out);
// The same from the light of a span (host/look/motion_light.h, where it is made): the look over
// blended light.
void compute_source_light(const motion::SpanLight& light, SourceLight& out);

// The look itself: the colour of device pixel (x, y) of a picture drawn target_width x
// target_height device pixels large.
Rgb crt_pixel(const SourceLight& source, int target_width, int target_height, int x, int y);

}  // namespace crt
