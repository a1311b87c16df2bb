// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing a span's light for the page. A pixel whose colour stays the same through the span is
// copied as the DAC's colour, which is what the definition gives for it; only the pixels that
// change are blended and encoded, as motion::blend_span_light and motion::span_colour do it.
#include "host/web/span_picture.h"

#include <algorithm>
#include <span>

#include "host/look/crt_model.h"
#include "platform/emulated/dac_colours.h"
#include "platform/emulated/vga_timing.h"

namespace {

constexpr double period_ms = 1000.0 / retrace_hz;

// A DAC entry's three 6-bit levels in one word, red lowest, so that one comparison tells whether
// two pictures show a pixel in the same colour.
using PackedColour = std::uint32_t;
std::array<PackedColour, dac_entries> packed_colours(const StoredPicture& picture) {
    std::array<PackedColour, dac_entries> colours{};
    for (std::size_t entry = 0; entry < dac_entries; ++entry) {
        colours[entry] = (picture.dac[entry * 3] & 63U) | (picture.dac[entry * 3 + 1] & 63U) << 8U |
                         (picture.dac[entry * 3 + 2] & 63U) << 16U;
    }
    return colours;
}

std::uint8_t level_of(PackedColour colour, int channel) {
    return static_cast<std::uint8_t>(colour >> (8U * static_cast<unsigned>(channel)) & 63U);
}

}  // namespace

void SpanPicture::keep(const Picture& picture, double start_ms) {
    if (kept_[newest_].picture.number != 0) {
        newest_ = (newest_ + 1) % kept_pictures;
    }
    kept_[newest_].picture.assign(picture);
    kept_[newest_].start_ms = start_ms;
}

const SpanPicture::Kept* SpanPicture::find(std::uint64_t number) const {
    for (const Kept& kept : kept_) {
        if (kept.picture.number == number && number != 0) {
            return &kept;
        }
    }
    return nullptr;
}

double SpanPicture::periods_at(double ms) const {
    const Kept& newest = kept_[newest_];
    if (newest.picture.number == 0) {
        return 0;
    }
    const auto number = [](const Kept& kept) { return static_cast<double>(kept.picture.number); };
    if (ms >= newest.start_ms) {
        return number(newest) + std::min((ms - newest.start_ms) / period_ms, 1.0);
    }
    const Kept* next = &newest;
    for (std::size_t back = 1; back < kept_pictures; ++back) {
        const Kept& older = kept_[(newest_ + kept_pictures - back) % kept_pictures];
        if (older.picture.number == 0) {
            break;
        }
        if (ms >= older.start_ms) {
            // ms is before the next one's start, so the stretch between them is not empty.
            return number(older) + (ms - older.start_ms) / (next->start_ms - older.start_ms);
        }
        next = &older;
    }
    return number(*next);  // before the oldest kept picture: its start
}

motion::Span SpanPicture::refresh_span(double from_ms, double to_ms) const {
    const double delay_ms = span_delay_periods * period_ms;
    return {periods_at(from_ms - delay_ms), periods_at(to_ms - delay_ms)};
}

std::uint64_t SpanPicture::draw(motion::Span span, bool again) {
    // Of a span longer than the pictures kept (a page the browser throttled), its newest part.
    span.begin = std::max(span.begin, span.end - static_cast<double>(kept_pictures));
    std::array<motion::PictureShare, kept_pictures + 2> shares{};
    const std::size_t count = std::min(motion::picture_shares(span, shares), shares.size());
    std::array<const StoredPicture*, kept_pictures> pictures{};
    std::array<double, kept_pictures> periods{};
    std::size_t used = 0;
    for (std::size_t at = 0; at < count && used < kept_pictures; ++at) {
        if (const Kept* kept = find(shares[at].picture)) {
            pictures[used] = &kept->picture;
            periods[used++] = shares[at].periods;
        }
    }
    if (used == 0) {
        if (kept_[newest_].picture.number == 0) {
            return 0;
        }
        pictures[0] = &kept_[newest_].picture;
        periods[0] = 1;
        used = 1;
    }
    const std::uint64_t newest = pictures[used - 1]->number;
    if (used == 1 && newest == drawn_alone_ && !again) {
        return 0;
    }
    drawn_alone_ = used == 1 ? newest : 0;

    std::array<double, kept_pictures> weights{};
    motion::share_weights(std::span(periods).first(used), std::span(weights).first(used));
    std::array<std::array<PackedColour, dac_entries>, kept_pictures> colours{};
    for (std::size_t at = 0; at < used; ++at) {
        colours[at] = packed_colours(*pictures[at]);
    }
    std::array<PackedColour, kept_pictures> seen{};
    std::array<std::uint8_t, kept_pictures> levels{};
    for (std::size_t pixel = 0; pixel < frame_buffer_size; ++pixel) {
        bool same = true;
        for (std::size_t at = 0; at < used; ++at) {
            seen[at] = colours[at][pictures[at]->pixels[pixel]];
            same = same && seen[at] == seen[0];
        }
        std::uint8_t* out = &rgba_[pixel * 4];
        for (int channel = 0; channel < 3; ++channel) {
            if (same) {
                out[channel] = widen_dac_level(level_of(seen[0], channel));
                continue;
            }
            for (std::size_t at = 0; at < used; ++at) {
                levels[at] = level_of(seen[at], channel);
            }
            out[channel] = crt::encode_light(motion::blended_level_light(
                std::span(weights).first(used), std::span(levels).first(used)));
        }
        out[3] = 255;
    }
    return newest;
}
