// SPDX-License-Identifier: GPL-2.0-or-later
// Motion on a display whose refreshes do not fall on the VGA's retraces, defined once: a refresh
// that covers a span of the intro's clock shows the light the VGA monitor gave off during that
// span. Every way of drawing smooth motion (the window, the page, recordings at a chosen rate)
// is held to these functions.
//
// Time is counted in retrace periods: picture n (its Picture::number) is on the VGA screen
// during [n, n + 1). A span at the retrace rate, or at a whole multiple of it in step with the
// retraces, is exact in binary, so each picture's weight in it is exactly 0 or 1 and the pictures
// come out as the DAC's own colours.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "host/options.h"
#include "platform/emulated/dac_colours.h"
#include "platform/emulated/presenter.h"
#include "platform/platform.h"

namespace motion {

// A stretch of the intro's clock, in retrace periods.
struct Span {
    double begin = 0;
    double end = 0;
};

// A picture on the VGA screen within a span, and for how long.
struct PictureShare {
    std::uint64_t picture = 0;  // its Picture::number
    double periods = 0;
};

// The pictures on screen within `span`, oldest first, each with its time there (none before
// time 0, none with no time at all). Writes the first out.size() and returns how many there are.
std::size_t picture_shares(Span span, std::span<PictureShare> out);

// Shares of a refresh at this rate or slower never number more (a span of up to 3 periods can
// touch 4 pictures); a caller with a longer span passes a larger `out`.
inline constexpr std::size_t max_shares_at_24_hz = 4;

// Each share's weight in the mean: its time over the whole time of the shares, adding up to 1
// (exactly 1 for a span one picture fills). `weights` is as long as `periods`.
void share_weights(std::span<const double> periods, std::span<double> weights);

// The linear light (crt::level_light) of each of the 64 DAC levels, the one table every path
// blends with.
const std::array<double, 64>& level_lights();

// The light of one channel of one pixel over a span: the sum, oldest first, of each picture's
// level light times its weight, kept as a float. The one formula every fast path follows.
inline float blended_level_light(std::span<const double> weights,
                                 std::span<const std::uint8_t> levels) {
    const std::array<double, 64>& lights = level_lights();
    double sum = 0;
    for (std::size_t at = 0; at < weights.size(); ++at) {
        sum += weights[at] * lights[levels[at] & 63U];
    }
    return static_cast<float>(sum);
}

// Each of the picture's 64000 pixels' light per channel over a span, in linear light.
class SpanLight {
  public:
    float light(std::size_t pixel, int channel) const {
        return light_[pixel * 3 + static_cast<std::size_t>(channel)];
    }
    void set_light(std::size_t pixel, int channel, float light) {
        light_[pixel * 3 + static_cast<std::size_t>(channel)] = light;
    }

  private:
    std::array<float, 3 * frame_buffer_size> light_{};
};

// The mean of `pictures`' light weighted by each one's time on screen (`periods`, as long).
void blend_span_light(std::span<const Picture> pictures, std::span<const double> periods,
                      SpanLight& out);

// The sharp colour of a pixel: each channel's light encoded for the display (crt::encode_light).
// A pixel that stays one colour through the span comes out as the DAC's colour
// (widen_dac_level), exactly.
Rgb span_colour(const SpanLight& light, std::size_t pixel);

// The crt look over a span is crt::compute_source_light(const SpanLight&, SourceLight&): one
// pass of the look over the blended light.

// How close to a whole multiple of the retrace rate a display's rate must be to show every
// picture for whole refreshes: 0.5 %.
inline constexpr double whole_multiple_tolerance = 0.005;

// Whether `display_hz` is within the tolerance of 1, 2, 3... times the retrace rate.
bool near_whole_multiple(double display_hz);

// What a display shows: what the user asked for; else smooth where the display's rate is known,
// vsync is on (with it off each picture is shown as made: a variable-rate display follows the
// retraces itself) and the rate is not near a whole multiple of the retrace rate; else exact.
Motion chosen_motion(std::optional<Motion> asked, std::optional<double> display_hz, bool vsync);

}  // namespace motion
