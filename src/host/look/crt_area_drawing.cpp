// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing an area with the CRT look: sums and lookups through the size's tables over the few
// pixels of the picture that send light.
#include "host/look/crt_area_drawing.h"

#include <algorithm>
#include <cstring>

namespace {

// Draws each device row in two passes: the light of the picture rows that reach it is summed per
// picture column into `line_`, then each device pixel sums the columns it covers and is encoded.
// `draw` first looks for a cheaper way: a copy of the row above, ready colour words, a black fill,
// or `draw_plain_row` when the strength is 0. `line_` and `black_` start at the area's first
// picture column and are written afresh for each row that uses them. The tables and the light must
// belong together, because the light's glow entries hold the whole plain light at strength 0 and
// only the glow otherwise.
constexpr int picture_width = screen_width;
constexpr int channels = 3;

}  // namespace

// Where no picture column a device pixel covers sends light, it is black; the rest are sums
// through the tables. Black columns and rows are worth finding: most of the intro is black.
void CrtAreaDrawing::draw(const CrtSizeTables& tables, const CrtPictureLight& light, void* out,
                          std::size_t pitch, const CrtArea& area) {
    // An empty area must leave here: with a width of 0, the rightmost pixel looked up below would
    // lie left of `area.x`.
    if (area.w <= 0 || area.h <= 0) {
        return;
    }
    const std::array<std::uint8_t, 65536>& encode = tables.levels().encode;
    constexpr std::uint32_t black = 0xFF000000U;
    const CrtSizeTables::ColumnTap& left = tables.column(area.x);
    const CrtSizeTables::ColumnTap& right = tables.column(area.x + area.w - 1);
    // The line holds just the picture columns the area touches. In a picture 960 pixels wide,
    // device pixel 4 lies in column 1 and pixel 7 in column 2, so an area from 4 to 7 needs two
    // entries.
    const int first_column = left.first;
    const int end_column = right.first + right.count;
    line_.resize(static_cast<std::size_t>(end_column - first_column));
    black_.resize(line_.size());

    auto* row_out = static_cast<unsigned char*>(out);
    const auto row_bytes = static_cast<std::size_t>(area.w) * 4;
    for (int y = area.y; y < area.y + area.h; ++y, row_out += pitch) {
        const CrtSizeTables::RowTaps& taps = tables.row(y);
        // The area's first row is drawn even when it repeats, since the row above it is not part
        // of this area and may not be in the buffer.
        if (taps.repeats && y > area.y) {
            std::memcpy(row_out, row_out - pitch, row_bytes);
            continue;
        }
        auto* words = reinterpret_cast<std::uint32_t*>(row_out);
        // One picture row and one picture column per device pixel: the colour was already encoded
        // when the light was set, so neither sums nor scratch are needed.
        if (taps.plain >= 0 && tables.all_plain(area.x, area.x + area.w)) {
            const int row = taps.first + taps.plain;
            const std::size_t first = static_cast<std::size_t>(row) * picture_width;
            const int end = area.x + area.w;
            for (int x = area.x; x < end;) {
                const std::uint32_t word = light.plain_word(first + tables.column(x).first);
                // A run of equal pixels may go on beyond the area, so it is cut at the area's end.
                const int until = std::min(end, tables.repeats_until(x));
                std::fill(words + (x - area.x), words + (until - area.x), word);
                x = until;
            }
            continue;
        }
        // Comparing with exactly 0 works because the fade is clamped: at 800 device pixels or
        // fewer in height, `look_strength` gives 0.0 itself. `CrtPictureLight::set` tests the same
        // value before it turns glow into plain light.
        if (tables.strength() == 0.0) {
            draw_plain_row(tables, light, taps, words, area, first_column, end_column);
            continue;
        }
        // The picture rows that send this device row any light.
        std::array<std::size_t, crt::rows_per_device_row> sources{};  // their first pixels
        // A table per row instead of one weight, because a beam widens with its light: what
        // reaches this device row is not proportional to the level.
        std::array<const std::array<float, 64>*, crt::rows_per_device_row> lights{};
        std::array<float, crt::rows_per_device_row> glows{};
        std::size_t count = 0;
        for (std::size_t k = 0; k < crt::rows_per_device_row; ++k) {
            const int row = taps.first + static_cast<int>(k);
            // The tap's own flag is tested first: `row` can be -1 at the top of the picture, and
            // must not be used as an index then. Rows that pass are packed to the front, so the
            // loops below run only over `count`.
            if (taps.lit[k] && light.row_lit(row)) {
                sources[count] = static_cast<std::size_t>(row) * picture_width;
                lights[count] = &taps.light[k];
                glows[count] = taps.glow[k];
                ++count;
            }
        }
        if (count == 0) {
            std::fill(words, words + area.w, black);
            continue;
        }
        for (int column = first_column; column < end_column;) {
            const auto at = static_cast<std::size_t>(column - first_column);
            // Eight dark columns at a time.
            if (column + 8 <= end_column) {
                // A bit set in any of the rows stops the skip. Then just one column is done
                // singly, and the next eight are tried from the column after it, so groups need
                // not start at a multiple of 8.
                std::uint64_t lit = 0;
                for (std::size_t j = 0; j < count; ++j) {
                    lit |= light.eight_lit(sources[j] + static_cast<std::size_t>(column));
                }
                if (lit == 0) {
                    std::fill_n(black_.begin() + static_cast<std::ptrdiff_t>(at), 8, 1);
                    // The light has to be zeroed as well as flagged: a device pixel across a dark
                    // and a lit column sums both, and the entry may still hold an earlier row's
                    // light.
                    std::fill_n(line_.begin() + static_cast<std::ptrdiff_t>(at), 8, crt::Light{});
                    column += 8;
                    continue;
                }
            }
            bool lit = false;
            for (std::size_t j = 0; j < count; ++j) {
                lit = lit || light.lit(sources[j] + static_cast<std::size_t>(column));
            }
            black_[at] = lit ? 0 : 1;
            crt::Light sum{};
            if (lit) {
                // A pixel not lit is black and has no glow, so the sum needs no test.
                for (std::size_t j = 0; j < count; ++j) {
                    const std::size_t pixel = sources[j] + static_cast<std::size_t>(column);
                    const std::array<std::uint8_t, 3>& levels = light.levels(pixel);
                    const crt::Light& glow = light.glow(light.place(pixel));
                    const std::array<float, 64>& row_light = *lights[j];
                    for (std::size_t channel = 0; channel < channels; ++channel) {
                        // The pixel's own light comes through the beams by table, its glow by one
                        // weight for the row. The fourth float is left at 0.
                        sum[channel] += row_light[levels[channel]] + glows[j] * glow[channel];
                    }
                }
            }
            line_[at] = sum;
            ++column;
        }
        const int end = area.x + area.w;
        for (int x = area.x; x < end;) {
            const CrtSizeTables::ColumnTap& tap = tables.column(x);
            const auto first = static_cast<std::size_t>(tap.first - first_column);
            // A pixel is black only if all columns under it are; one lit column is enough to need
            // the sum.
            bool dark = true;
            for (std::size_t k = 0; k < tap.count; ++k) {
                dark = dark && black_[first + k] != 0;
            }
            std::uint32_t word = black;
            if (!dark) {
                crt::Light masked{};
                for (std::size_t channel = 0; channel < channels; ++channel) {
                    float sum = 0;
                    for (std::size_t k = 0; k < tap.count; ++k) {
                        sum += tap.cover[k] * line_[first + k][channel];
                    }
                    // The mask belongs to the device column, so it is applied after the picture
                    // columns are summed. It can lift light above 1: 1.0 under a factor of 1.5
                    // scales to about 98303, which `encode_word` cuts to 65535.
                    masked[channel] = sum * tap.mask[channel];
                }
                word = crt::encode_word(encode, masked);
            }
            // And the columns right of it that repeat it.
            const int until = std::min(end, tables.repeats_until(x));
            std::fill(words + (x - area.x), words + (until - area.x), word);
            x = until;
        }
    }
}

// A device row where the beams are faded out: the plain light of the rows it covers, by how
// much of it each covers (no mask either).
void CrtAreaDrawing::draw_plain_row(const CrtSizeTables& tables, const CrtPictureLight& light,
                                    const CrtSizeTables::RowTaps& taps, std::uint32_t* words,
                                    const CrtArea& area, int first_column, int end_column) {
    const std::array<std::uint8_t, 65536>& encode = tables.levels().encode;
    constexpr std::uint32_t black = 0xFF000000U;
    std::array<std::size_t, crt::rows_per_device_row> sources{};  // their first pixels
    std::array<float, crt::rows_per_device_row> covers{};
    std::size_t count = 0;
    for (std::size_t k = 0; k < crt::rows_per_device_row; ++k) {
        const int row = taps.first + static_cast<int>(k);
        if (taps.lit[k] && light.row_lit(row)) {
            sources[count] = static_cast<std::size_t>(row) * picture_width;
            covers[count] = taps.cover[k];
            ++count;
        }
    }
    if (count == 0) {
        std::fill(words, words + area.w, black);
        return;
    }
    if (tables.all_plain(area.x, area.x + area.w)) {
        // Each device column one picture column's: its colour straight from the rows' light.
        const int end = area.x + area.w;
        for (int x = area.x; x < end;) {
            const auto column = tables.column(x).first;
            crt::Light sum{};
            std::uint16_t lit = 0;
            for (std::size_t j = 0; j < count; ++j) {
                const std::uint16_t place = light.place(sources[j] + column);
                // Place 0 is the entry of pixels without light, so the places joined by OR stay 0
                // only when no source row has light here.
                lit |= place;
                crt::add_light(sum, covers[j], light.glow(place));
            }
            const std::uint32_t word = lit != 0 ? crt::encode_word(encode, sum) : black;
            const int until = std::min(end, tables.repeats_until(x));
            std::fill(words + (x - area.x), words + (until - area.x), word);
            x = until;
        }
        return;
    }
    for (int column = first_column; column < end_column; ++column) {
        crt::Light sum{};
        for (std::size_t j = 0; j < count; ++j) {
            // No test for dark pixels is needed, as place 0 holds zero light. The entries already
            // include both the pixel's own share and the glow's.
            crt::add_light(sum, covers[j],
                           light.glow(light.place(sources[j] + static_cast<std::size_t>(column))));
        }
        line_[static_cast<std::size_t>(column - first_column)] = sum;
    }
    const int end = area.x + area.w;
    for (int x = area.x; x < end;) {
        const CrtSizeTables::ColumnTap& tap = tables.column(x);
        const auto first = static_cast<std::size_t>(tap.first - first_column);
        crt::Light sum{};
        for (std::size_t k = 0; k < tap.count; ++k) {
            crt::add_light(sum, tap.cover[k], line_[first + k]);
        }
        // Weights and light are not negative, so a sum of 0 means no light. Encoding it would give
        // the same black; the test only saves the work.
        const std::uint32_t word = sum[0] != 0.0F || sum[1] != 0.0F || sum[2] != 0.0F
                                       ? crt::encode_word(encode, sum)
                                       : black;
        const int until = std::min(end, tables.repeats_until(x));
        std::fill(words + (x - area.x), words + (until - area.x), word);
        x = until;
    }
}
