// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look's tables for one size: the model's functions are called here, once per device
// row and column, not per pixel.
#include "host/look/crt_size_tables.h"

#include <algorithm>
#include <cmath>

namespace {

// Builds the lookup tables for one target size in three passes. Device columns are mapped to the
// picture columns they overlap, with weights and mask; device rows get the light of their picture
// rows for every DAC level; the last pass turns both maps round, from picture pixel to device
// pixels. Neighbours are compared by exact float equality, so a column or row counts as a repeat
// only when its stored values match the one before.
constexpr int picture_width = screen_width;
constexpr int picture_height = screen_height;
constexpr int channels = 3;

// Rounds down before the cast, since a cast alone cuts towards zero: -0.3 has to become -1, not 0.
int floor_to_int(double value) {
    return static_cast<int>(std::floor(value));
}

int ceil_to_int(double value) {
    return static_cast<int>(std::ceil(value));
}

}  // namespace

// The strength is set before the body runs because the mask and the beams both depend on it.
// find_reach comes last: it reads the finished columns_ and rows_.
CrtSizeTables::CrtSizeTables(int width, int height)
    : width_(width), height_(height), strength_(crt::look_strength(height)) {
    map_columns();
    tabulate_rows();
    find_reach();
}

void CrtSizeTables::map_columns() {
    const int width = width_;
    columns_.assign(static_cast<std::size_t>(width), {});
    for (int x = 0; x < width; ++x) {
        const crt::Extent extent = crt::device_column_extent(x, width);
        // Whole picture columns touched by the extent, clipped to the picture: 1.5 to 2.25 gives
        // first 1 and end 3, so columns 1 and 2.
        const int first = std::max(0, floor_to_int(extent.begin));
        const int end = std::min(picture_width, ceil_to_int(extent.end));
        ColumnTap& tap = columns_[static_cast<std::size_t>(x)];
        tap.first = static_cast<std::uint16_t>(first);
        // The cap keeps k within the three places of cover and mask's sibling arrays.
        tap.count = static_cast<std::uint16_t>(std::min(3, end - first));
        for (int k = 0; k < tap.count; ++k) {
            tap.cover[static_cast<std::size_t>(k)] =
                static_cast<float>(crt::column_cover(first + k, extent));
        }
        for (int channel = 0; channel < channels; ++channel) {
            tap.mask[static_cast<std::size_t>(channel)] =
                static_cast<float>(crt::mask_factor(x, channel, strength_));
        }
        // Exact comparison is meant: a cover or mask factor even slightly off 1 makes the column
        // not plain.
        tap.plain = tap.count == 1 && tap.cover[0] == 1.0F &&
                    tap.mask == std::array<float, 3>{1.0F, 1.0F, 1.0F};
        if (x > 0) {
            const ColumnTap& left = columns_[static_cast<std::size_t>(x) - 1];
            tap.repeats = left.first == tap.first && left.count == tap.count &&
                          left.cover == tap.cover && left.mask == tap.mask;
        }
    }

    // Filled from the right, so each column can take over its right neighbour's answer; the last
    // column keeps the width. With six columns of which 1, 2 and 4 repeat, the ends are 3, 3, 3,
    // 5, 5, 6.
    repeats_until_.assign(static_cast<std::size_t>(width), width);
    for (int x = width - 2; x >= 0; --x) {
        const auto at = static_cast<std::size_t>(x);
        repeats_until_[at] = columns_[at + 1].repeats ? repeats_until_[at + 1] : x + 1;
    }
    // A running count with one entry more than there are columns, so that all_plain can ask with
    // `end` equal to the width. Plain, not plain, plain gives 0, 0, 1, 1: equal entries at both
    // ends of a range mean nothing unplain lies between.
    not_plain_before_.assign(static_cast<std::size_t>(width) + 1, 0);
    for (std::size_t x = 0; x < columns_.size(); ++x) {
        not_plain_before_[x + 1] = not_plain_before_[x] + (columns_[x].plain ? 0 : 1);
    }
}

void CrtSizeTables::tabulate_rows() {
    const int height = height_;
    const auto glow_plain = static_cast<float>(crt::glow_share);

    rows_.assign(static_cast<std::size_t>(height), {});
    // A device row's place in the picture row its top edge is in, in 1/height of a row: rows
    // at the same place take their light alike, so the model is asked once for each place.
    std::vector<int> at_place(static_cast<std::size_t>(height), -1);
    for (int y = 0; y < height; ++y) {
        const crt::Extent lines = crt::device_row_lines(y, height);
        RowTaps& taps = rows_[static_cast<std::size_t>(y)];
        taps.first = crt::first_source_row(lines);
        // Only device rows whose picture rows all exist may lend or borrow tables; at the top and
        // bottom edge some entries stay zero, which would be wrong elsewhere.
        const bool inside =
            taps.first >= 0 && taps.first + crt::rows_per_device_row <= picture_height;
        // With 200 picture rows and 400 device rows, 200 * y % 400 is only ever 0 or 200, so two
        // rows are computed in full and the other inside rows copy them.
        int& alike = at_place[static_cast<std::size_t>(picture_height * y % height)];
        if (inside && alike >= 0) {
            const RowTaps& model = rows_[static_cast<std::size_t>(alike)];
            taps.light = model.light;
            taps.glow = model.glow;
            taps.cover = model.cover;
            taps.lit = model.lit;
        }
        for (std::size_t k = 0; k < crt::rows_per_device_row && !(inside && alike >= 0); ++k) {
            const int row = taps.first + static_cast<int>(k);
            // A row outside the picture keeps its zeroed light and glow and stays unlit, which
            // find_reach relies on to stay in range.
            if (row < 0 || row >= picture_height) {
                continue;
            }
            bool lit = false;
            for (std::size_t level = 0; level < 64; ++level) {
                const double light = crt::level_light(static_cast<std::uint8_t>(level));
                taps.light[k][level] = static_cast<float>(
                    (1.0 - crt::glow_share) * crt::row_light(light, row, lines, strength_));
                // Tested after the cast to float, so light too small for a float counts as none.
                lit = lit || taps.light[k][level] != 0.0F;
            }
            taps.glow[k] = static_cast<float>(crt::glow_share * crt::row_cover(row, lines));
            taps.cover[k] = static_cast<float>(crt::row_cover(row, lines));
            taps.lit[k] = lit || taps.glow[k] != 0.0F;
        }
        if (inside && alike < 0) {
            alike = y;
        }
        // The beams faded out and the row inside one picture row: that row's plain pixels.
        int lit_rows = 0;
        for (std::size_t k = 0; k < crt::rows_per_device_row; ++k) {
            if (taps.lit[k]) {
                ++lit_rows;
                taps.plain = static_cast<int>(k);
            }
        }
        // The order of these tests matters: with no lit row, plain is still -1, and the count of
        // lit rows ends the test before it is used as an index.
        if (strength_ != 0.0 || lit_rows != 1 ||
            taps.light[static_cast<std::size_t>(taps.plain)] != levels_->plain_light ||
            taps.glow[static_cast<std::size_t>(taps.plain)] != glow_plain) {
            taps.plain = -1;
        }
        if (y > 0) {
            const RowTaps& above = rows_[static_cast<std::size_t>(y) - 1];
            taps.repeats =
                above.first == taps.first && above.light == taps.light && above.glow == taps.glow;
        }
    }
}

// A picture pixel's light reaches the device pixels that cover it, and through the glow
// those that cover its neighbours.
void CrtSizeTables::find_reach() {
    // Begins as an inside-out run, so the first min and max set both ends.
    column_reach_.assign(picture_width, CrtReach{width_, 0});
    for (int x = 0; x < width_; ++x) {
        const ColumnTap& tap = columns_[static_cast<std::size_t>(x)];
        // One column more on each side for the glow: a tap on columns 5 and 6 reaches 4 to 7.
        const int first = std::max(0, tap.first - 1);
        const int end = std::min(picture_width, tap.first + tap.count + 1);
        for (int column = first; column < end; ++column) {
            CrtReach& reach = column_reach_[static_cast<std::size_t>(column)];
            reach.begin = std::min(reach.begin, x);
            reach.end = std::max(reach.end, x + 1);
        }
    }
    row_reach_.assign(picture_height, CrtReach{height_, 0});
    for (int y = 0; y < height_; ++y) {
        const RowTaps& taps = rows_[static_cast<std::size_t>(y)];
        for (std::size_t k = 0; k < crt::rows_per_device_row; ++k) {
            // Unlit rows give the device row nothing, so a change in them need not redraw it.
            if (!taps.lit[k]) {
                continue;
            }
            const int row = taps.first + static_cast<int>(k);
            for (int near = std::max(0, row - 1); near < std::min(picture_height, row + 2);
                 ++near) {
                CrtReach& reach = row_reach_[static_cast<std::size_t>(near)];
                reach.begin = std::min(reach.begin, y);
                reach.end = std::max(reach.end, y + 1);
            }
        }
    }
    // A picture column that no device column reached still has begin at the width and end at 0;
    // this makes it the empty run 0 to 0. Other runs are unchanged.
    for (CrtReach& reach : column_reach_) {
        reach.begin = std::min(reach.begin, reach.end);
    }
    for (CrtReach& reach : row_reach_) {
        reach.begin = std::min(reach.begin, reach.end);
    }
}
