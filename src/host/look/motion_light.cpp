// SPDX-License-Identifier: GPL-2.0-or-later
// Motion over a span of the intro's clock, in double precision: the reference the faster paths
// are held to.
#include "host/look/motion_light.h"

#include <algorithm>
#include <cmath>

#include "host/look/crt_model.h"
#include "platform/emulated/vga_timing.h"

namespace motion {

// Works out which pictures a span of the clock shows, mixes their light and decides whether a
// display needs that at all. picture_shares cuts the span at whole periods, and the times it gives
// are what blend_span_light takes as periods, turning them into weights. The mix is done in linear
// light and stays there in SpanLight until span_colour encodes it. The choice of motion is
// separate and depends on the display's rate alone unless the user or vsync settles it.
std::size_t picture_shares(Span span, std::span<PictureShare> out) {
    const double begin = std::max(span.begin, 0.0);
    // Written as a negated test so that a NaN at either end also gives no pictures.
    if (!(span.end > begin)) {
        return 0;
    }
    std::size_t count = 0;
    for (auto picture = static_cast<std::uint64_t>(std::floor(begin));
         static_cast<double>(picture) < span.end; ++picture) {
        // A span from 2.25 to 4.5 gives picture 2 for 0.75, picture 3 for 1 and picture 4 for 0.5.
        const double from = std::max(begin, static_cast<double>(picture));
        const double to = std::min(span.end, static_cast<double>(picture) + 1.0);
        if (to <= from) {
            continue;
        }
        if (count < out.size()) {
            out[count] = {picture, to - from};
        }
        // Counts on when `out` is full, so a result above out.size() tells the caller that shares
        // were left out.
        ++count;
    }
    return count;
}

void share_weights(std::span<const double> periods, std::span<double> weights) {
    double total = 0;
    for (const double time : periods) {
        total += time;
    }
    for (std::size_t at = 0; at < periods.size(); ++at) {
        // Times of 0.75, 1 and 0.5 become 1/3, 4/9 and 2/9. A total of zero gives zero weights
        // instead of a division by zero.
        weights[at] = total > 0 ? periods[at] / total : 0.0;
    }
}

const std::array<double, 64>& level_lights() {
    // Built on the first call; the language makes that initialisation happen once even when
    // threads race to it.
    static const std::array<double, 64> table = [] {
        std::array<double, 64> lights{};
        for (std::size_t level = 0; level < lights.size(); ++level) {
            lights[level] = crt::level_light(static_cast<std::uint8_t>(level));
        }
        return lights;
    }();
    return table;
}

void blend_span_light(std::span<const Picture> pictures, std::span<const double> periods,
                      SpanLight& out) {
    constexpr std::size_t most = 64;  // far more than any refresh holds
    std::array<double, most> weights{};
    std::array<std::uint8_t, most> levels{};
    // Cut to length before the weights are made, so those kept still add up to 1. With no pictures
    // the sum is empty and the light is 0.
    const std::size_t count = std::min({pictures.size(), periods.size(), most});
    share_weights(periods.first(count), std::span(weights).first(count));
    for (std::size_t pixel = 0; pixel < frame_buffer_size; ++pixel) {
        for (int channel = 0; channel < 3; ++channel) {
            for (std::size_t at = 0; at < count; ++at) {
                const std::uint8_t index = pictures[at].pixels[pixel];
                levels[at] =
                    pictures[at].dac[std::size_t{index} * 3 + static_cast<std::size_t>(channel)];
            }
            out.set_light(pixel, channel,
                          blended_level_light(std::span(weights).first(count),
                                              std::span(levels).first(count)));
        }
    }
}

Rgb span_colour(const SpanLight& light, std::size_t pixel) {
    return {crt::encode_light(light.light(pixel, 0)), crt::encode_light(light.light(pixel, 1)),
            crt::encode_light(light.light(pixel, 2))};
}

bool near_whole_multiple(double display_hz) {
    const double multiple = std::round(display_hz / retrace_hz);
    // A rate below half the retrace rate rounds to 0 and must leave before the division. The
    // tolerance is relative: 2.008 times the rate is 0.4 % off 2 and passes, 1.5 times is 25 % off
    // and does not.
    if (multiple < 1) {
        return false;
    }
    return std::abs(display_hz / (multiple * retrace_hz) - 1.0) <= whole_multiple_tolerance;
}

Motion chosen_motion(std::optional<Motion> asked, std::optional<double> display_hz, bool vsync) {
    if (asked) {
        return *asked;
    }
    // The rate is checked for presence before it is read, and the negated comparison turns away
    // NaN as well as zero and negative rates.
    if (!vsync || !display_hz || !(*display_hz > 0) || near_whole_multiple(*display_hz)) {
        return Motion::exact;
    }
    return Motion::smooth;
}

}  // namespace motion
