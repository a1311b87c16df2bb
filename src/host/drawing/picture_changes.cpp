// SPDX-License-Identifier: GPL-2.0-or-later
// Spans found by comparing rows, and carried through the scaler's maps.
#include "host/drawing/picture_changes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

// Turns the difference between two pictures into the rectangles of the target that have to be
// drawn again. The comparison leaves the changed columns of a picture row as spans, the reach
// functions turn a scaler's maps into what a picture column touches and what a target row reads,
// and changed_areas combines the two from top to bottom. A ChangeReach depends on the maps and not
// on the pictures, so it can serve many comparisons until the maps change. Spans are half-open,
// and the merging steps count on getting them sorted and separate.
void PictureChanges::compare(std::span<const std::uint8_t, frame_buffer_size> before,
                             std::span<const std::uint8_t, frame_buffer_size> after) {
    spans_.clear();
    for (std::size_t row = 0; row < screen_height; ++row) {
        // Written before the early continue, so that an unchanged row starts where the next one
        // does and row() gives an empty span for it.
        first_[row] = static_cast<std::uint32_t>(spans_.size());
        const std::uint8_t* old_row = before.data() + row * screen_width;
        const std::uint8_t* new_row = after.data() + row * screen_width;
        if (std::memcmp(old_row, new_row, screen_width) == 0) {
            continue;  // most rows, most of the time
        }
        int spans = 0;
        // Eight pixels at a time past the unchanged ones: a changed row has few changes.
        constexpr int word = 8;
        for (int x = 0; x < static_cast<int>(screen_width); ++x) {
            if (x % word == 0) {
                std::uint64_t old_word = 0;
                std::uint64_t new_word = 0;
                std::memcpy(&old_word, old_row + x, word);
                std::memcpy(&new_word, new_row + x, word);
                // Equal words move x to the last of the eight pixels and the loop's own ++x lands
                // on the next word: from 16 to 23, then 24. A word that differs is gone through
                // pixel by pixel.
                if (old_word == new_word) {
                    x += word - 1;
                    continue;
                }
            }
            if (old_row[x] == new_row[x]) {
                continue;
            }
            // The row's own count is tested first, since spans_.back() may still belong to a row
            // above. With pixel 10 changed the span ends at 11: a change at 18 is 7 away and
            // stretches it to 19, while one at 19 is 8 away and starts a new span.
            if (spans > 0 && x - spans_.back().end < gap) {
                spans_.back().end = x + 1;
            } else if (spans == max_spans) {
                // The last span allowed runs to the end of the row, which covers whatever else
                // changed there, so the scan can stop.
                spans_.back().end = static_cast<int>(screen_width);
                break;
            } else {
                spans_.push_back({x, x + 1});
                ++spans;
            }
        }
    }
    // One entry past the last row, because row() reads the next row's start as its end.
    first_[screen_height] = static_cast<std::uint32_t>(spans_.size());
}

std::vector<Span> reach_of_taps(const std::vector<SharpScaler::Tap>& taps, int pixels) {
    std::vector<Span> reach(static_cast<std::size_t>(pixels), Span{0, 0});
    for (std::size_t i = 0; i < taps.size(); ++i) {
        const auto at = static_cast<int>(i);
        for (const std::uint16_t pixel : {taps[i].first, taps[i].second}) {
            Span& span = reach[pixel];
            // Equal ends mark a pixel not met before; one that no tap names keeps this empty span.
            if (span.begin == span.end) {
                span = {at, at + 1};
            } else {
                span.begin = std::min(span.begin, at);
                span.end = std::max(span.end, at + 1);
            }
        }
    }
    return reach;
}

namespace {

// The window columns that a picture row's changed spans reach, joined where they touch.
void window_columns(std::span<const Span> changed, std::span<const Span> column_reach,
                    std::vector<Span>& into) {
    for (const Span& span : changed) {
        // The first changed column gives the left edge and the last one, end - 1, the right edge,
        // which relies on the reaches moving rightwards with the picture's columns.
        const Span window{column_reach[static_cast<std::size_t>(span.begin)].begin,
                          column_reach[static_cast<std::size_t>(span.end - 1)].end};
        if (window.begin >= window.end) {
            continue;
        }
        if (!into.empty() && window.begin <= into.back().end) {
            into.back().end = std::max(into.back().end, window.end);
        } else {
            into.push_back(window);
        }
    }
}

// The union of two lists of sorted, separate spans, joined where they touch.
void join(std::span<const Span> a, std::span<const Span> b, std::vector<Span>& into) {
    into.clear();
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        // Takes whichever span begins first, so one pass is enough. {2, 5}, {9, 12} joined with
        // {5, 7} gives {2, 7}, {9, 12}: 5 touches the end of the first span, 9 lies past 7.
        const Span next =
            j == b.size() || (i < a.size() && a[i].begin <= b[j].begin) ? a[i++] : b[j++];
        if (!into.empty() && next.begin <= into.back().end) {
            into.back().end = std::max(into.back().end, next.end);
        } else {
            into.push_back(next);
        }
    }
}

}  // namespace

ChangeReach change_reach(std::vector<Span> column_reach, std::span<const Span> row_reach,
                         int height) {
    ChangeReach reach;
    reach.columns = std::move(column_reach);
    // Each target row takes the picture rows whose reach holds it; the reaches go down the
    // picture, so those are one run.
    reach.rows_in.assign(static_cast<std::size_t>(std::max(height, 0)), Span{0, 0});
    for (std::size_t row = 0; row < row_reach.size(); ++row) {
        const auto picture_row = static_cast<int>(row);
        const Span& down = row_reach[row];
        // Turns the map round, from picture rows to target rows. If picture row 0 reaches {0, 5}
        // and row 1 reaches {4, 9}, target row 4 takes {0, 2} and row 5 takes {1, 2}. Clamping
        // keeps a reach beyond the target from indexing outside rows_in.
        for (int y = std::max(down.begin, 0); y < std::min(down.end, height); ++y) {
            Span& in = reach.rows_in[static_cast<std::size_t>(y)];
            if (in.begin == in.end) {
                in = {picture_row, picture_row + 1};
            } else {
                in.begin = std::min(in.begin, picture_row);
                in.end = std::max(in.end, picture_row + 1);
            }
        }
    }
    return reach;
}

ChangeReach change_reach(const SharpScaler& scaler) {
    return change_reach(reach_of_taps(scaler.columns(), screen_width),
                        reach_of_taps(scaler.rows(), screen_height), scaler.height());
}

void changed_areas(const PictureChanges& changes, const ChangeReach& reach,
                   std::vector<Rect>& areas) {
    areas.clear();
    std::vector<Span> row_columns;
    std::vector<Span> joined;
    std::vector<Span> columns;
    // The areas that reach down to the run of rows being looked at, left to right.
    std::vector<std::size_t> open;
    std::vector<std::size_t> still_open;
    int y = 0;
    const int height = static_cast<int>(reach.rows_in.size());
    while (y < height) {
        const Span rows_in = reach.rows_in[static_cast<std::size_t>(y)];
        int run_end = y + 1;
        // Target rows that read the same picture rows change in the same columns, so these are
        // worked out once for the run.
        while (run_end < height && reach.rows_in[static_cast<std::size_t>(run_end)] == rows_in) {
            ++run_end;
        }
        columns.clear();
        for (int row = rows_in.begin; row < rows_in.end; ++row) {
            row_columns.clear();
            window_columns(changes.row(row), reach.columns, row_columns);
            if (row == rows_in.begin) {
                columns.swap(row_columns);
            } else if (!row_columns.empty()) {
                // Goes through a third list because join clears its output before reading its
                // inputs.
                join(columns, row_columns, joined);
                columns.swap(joined);
            }
        }
        still_open.clear();
        std::size_t above = 0;
        for (const Span& span : columns) {
            // Both lists run from left to right, so this index never has to go back.
            while (above < open.size() && areas[open[above]].x < span.begin) {
                ++above;
            }
            if (above < open.size() && areas[open[above]].x == span.begin &&
                areas[open[above]].w == span.end - span.begin) {
                // Adding the run's height is right because an open area ends exactly at y. Columns
                // that differ at either edge start a new area instead, which keeps the areas from
                // overlapping.
                areas[open[above]].h += run_end - y;  // the same columns go on down
                still_open.push_back(open[above]);
                continue;
            }
            // Areas are remembered by index, since push_back may move them in memory.
            still_open.push_back(areas.size());
            areas.push_back({span.begin, y, span.end - span.begin, run_end - y});
        }
        // Areas not continued in this run are dropped here, so a run without changes closes them
        // all and nothing below can stretch across it.
        open.swap(still_open);
        y = run_end;
    }
}

void changed_areas(const PictureChanges& changes, const SharpScaler& scaler,
                   std::span<const Span> column_reach, std::vector<Rect>& areas) {
    ChangeReach reach = change_reach(std::vector<Span>(column_reach.begin(), column_reach.end()),
                                     reach_of_taps(scaler.rows(), screen_height), scaler.height());
    changed_areas(changes, reach, areas);
}
