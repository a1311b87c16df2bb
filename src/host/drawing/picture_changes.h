// SPDX-License-Identifier: GPL-2.0-or-later
// What changed between two pictures, and which window pixels that reaches: the processor's
// path redraws and sends only those, since between two pictures of the intro a few per cent of
// the pixels change (the stars, the band's rows).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "host/drawing/geometry.h"
#include "host/drawing/sharp_scaler.h"
#include "platform/platform.h"

// A run of columns (or rows), `begin` to just before `end`.
struct Span {
    int begin = 0;
    int end = 0;
    bool operator==(const Span&) const = default;
};

// The changed columns of each picture row, as at most `max_spans` spans a row: spans closer
// than `gap` pixels are joined, since redrawing a few unchanged pixels costs less than another
// rectangle, and past the last span allowed the rest of the row is one.
class PictureChanges {
  public:
    static constexpr int max_spans = 24;
    static constexpr int gap = 8;

    void compare(std::span<const std::uint8_t, frame_buffer_size> before,
                 std::span<const std::uint8_t, frame_buffer_size> after);
    std::span<const Span> row(int row) const {
        return {spans_.data() + first_[static_cast<std::size_t>(row)],
                spans_.data() + first_[static_cast<std::size_t>(row) + 1]};
    }
    bool any() const { return !spans_.empty(); }

  private:
    std::vector<Span> spans_;
    std::array<std::uint32_t, screen_height + 1> first_{};  // each row's spans start here
};

// For each picture pixel, the window pixels that read it through `taps` (one column or row
// map of the sharp scaler): their colours come from it, alone or blended with a neighbour.
std::vector<Span> reach_of_taps(const std::vector<SharpScaler::Tap>& taps, int pixels);

// Where a change reaches through a scaler's maps, whichever scaler it is: for each picture
// column the target's columns whose colours it reaches, and for each target row the picture
// rows whose changes reach that row.
struct ChangeReach {
    std::vector<Span> columns;  // by picture column, in target columns
    std::vector<Span> rows_in;  // by target row, in picture rows
};
// From what each picture column and row reaches, for a target `height` rows tall.
ChangeReach change_reach(std::vector<Span> column_reach, std::span<const Span> row_reach,
                         int height);
// The sharp scaler's, from its maps.
ChangeReach change_reach(const SharpScaler& scaler);

// The areas of the target (in its own coordinates) whose pixels `changes` alters through
// `reach`, each target row's columns once: rows that take the same picture rows share one
// area, and an area goes on down while the rows below change the same columns.
void changed_areas(const PictureChanges& changes, const ChangeReach& reach,
                   std::vector<Rect>& areas);
// The same through the sharp scaler's maps, `column_reach` being its columns' reach.
void changed_areas(const PictureChanges& changes, const SharpScaler& scaler,
                   std::span<const Span> column_reach, std::vector<Rect>& areas);
