// SPDX-License-Identifier: GPL-2.0-or-later
// Column and row maps, and the pixel loop that follows them.
#include "host/drawing/sharp_scaler.h"

#include <algorithm>
#include <cstring>

void SharpScaler::set_layout(const Layout& layout) {
    if (layout == layout_) {
        return;
    }
    layout_ = layout;
    columns_ = sharp_taps(screen_width, layout.prescale_x, layout.target.w);
    rows_ = sharp_taps(screen_height, layout.prescale_y, layout.target.h);
}

namespace {

// a + (b - a) x weight / 256 in each 8-bit channel; alpha stays opaque.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t red_blue =
        (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight + 0x800080u) >> 8) & 0xFF00FFu;
    const std::uint32_t green =
        (((a & 0x00FF00u) * keep + (b & 0x00FF00u) * weight + 0x008000u) >> 8) & 0x00FF00u;
    return 0xFF000000u | red_blue | green;
}

}  // namespace

void SharpScaler::scale(const DacColours& colours,
                        std::span<const std::uint8_t, frame_buffer_size> pixels, void* out,
                        std::size_t pitch) {
    scale_area(colours, pixels, out, pitch, {0, 0, width(), height()});
}

void SharpScaler::scale_area(const DacColours& colours,
                             std::span<const std::uint8_t, frame_buffer_size> pixels, void* out,
                             std::size_t pitch, const Rect& area) {
    const std::uint32_t* argb = colours.argb_words().data();
    const std::uint8_t* indexes = pixels.data();
    scale_from([=](std::size_t at) { return argb[indexes[at]]; }, out, pitch, area);
}

void SharpScaler::scale_area(std::span<const std::uint32_t, frame_buffer_size> argb_pixels,
                             void* out, std::size_t pitch, const Rect& area) {
    const std::uint32_t* argb = argb_pixels.data();
    scale_from([=](std::size_t at) { return argb[at]; }, out, pitch, area);
}

template <typename ColourOf>
void SharpScaler::scale_from(ColourOf&& colour_of, void* out, std::size_t pitch, const Rect& area) {
    if (area.w <= 0 || area.h <= 0) {
        return;
    }
    const auto left = static_cast<std::size_t>(area.x);
    const auto right = static_cast<std::size_t>(area.x + area.w);
    const Tap* columns = columns_.data();
    // Only the picture columns the area's window columns read are looked up.
    const std::size_t first_column = columns[left].first;
    const std::size_t last_column = std::max(columns[right - 1].first, columns[right - 1].second);
    for (std::vector<std::uint32_t>& widened : widened_) {
        widened.resize(columns_.size());
    }
    line_.resize(columns_.size());
    // The last two picture rows through the column map: the window rows go down the picture,
    // so each picture row is widened once.
    std::uint32_t colour[screen_width];
    int widened_row[2] = {-1, -1};
    auto widen = [&](std::uint16_t row) -> const std::uint32_t* {
        for (int i = 0; i < 2; ++i) {
            if (widened_row[i] == row) {
                return widened_[i].data();
            }
        }
        const int slot = widened_row[0] < widened_row[1] ? 0 : 1;  // the older one goes
        const std::size_t source = std::size_t{row} * screen_width;
        for (std::size_t x = first_column; x <= last_column; ++x) {
            colour[x] = colour_of(source + x);
        }
        std::uint32_t* into = widened_[slot].data();
        for (std::size_t x = left; x < right; ++x) {
            const Tap c = columns[x];
            into[x] = c.weight == 0 ? colour[c.first]
                                    : blend(colour[c.first], colour[c.second], c.weight);
        }
        widened_row[slot] = row;
        return into;
    };
    const std::size_t bytes = (right - left) * 4;
    auto* row_bytes = static_cast<unsigned char*>(out);
    const auto top = static_cast<std::size_t>(area.y);
    const auto bottom = static_cast<std::size_t>(area.y + area.h);
    for (std::size_t y = top; y < bottom; ++y, row_bytes += pitch) {
        const Tap r = rows_[y];
        if (y > top && r == rows_[y - 1]) {
            std::memcpy(row_bytes, row_bytes - pitch, bytes);  // most rows repeat the last
            continue;
        }
        const std::uint32_t* upper = widen(r.first);
        const std::uint32_t* shown = upper;
        if (r.weight != 0) {
            const std::uint32_t* lower = widen(r.second);
            for (std::size_t x = left; x < right; ++x) {
                line_[x] = upper[x] == lower[x] ? upper[x] : blend(upper[x], lower[x], r.weight);
            }
            shown = line_.data();
        }
        // The window's rows need not be aligned for 32-bit stores, so the row goes in whole.
        std::memcpy(row_bytes, shown + left, bytes);
    }
}
