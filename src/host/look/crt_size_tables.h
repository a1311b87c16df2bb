// SPDX-License-Identifier: GPL-2.0-or-later
// What the CRT look on the processor works out once for a target size, from the model's
// functions: a table per device row (the light each of its picture rows sends, for each of the
// 64 DAC levels), a map per device column (the picture columns it covers, and the mask), and
// how far a picture pixel's light reaches. Never changed once made, so any number of drawings
// of that size, on any threads, can read one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/look/crt_light.h"
#include "host/look/crt_model.h"

// A run of device columns or rows, `begin` to just before `end`.
struct CrtReach {
    int begin = 0;
    int end = 0;
    bool operator==(const CrtReach&) const = default;
};

class CrtSizeTables {
  public:
    struct ColumnTap {
        std::uint16_t first = 0;  // the first picture column covered
        std::uint16_t count = 0;  // 1 to 3
        std::array<float, 3> cover{};
        std::array<float, 3> mask{};  // per channel
        bool repeats = false;         // its colours are the device column left of it's
        bool plain = false;           // one picture column's colour, unmasked
    };
    struct RowTaps {
        int first = 0;  // the first picture row; rows outside the picture give no light
        // For each of the rows, the light it sends (the beams, or the plain pixel, without the
        // glow's share) for each DAC level, and the weight of its glow.
        std::array<std::array<float, 64>, crt::rows_per_device_row> light{};
        std::array<float, crt::rows_per_device_row> glow{};
        std::array<bool, crt::rows_per_device_row> lit{};  // sends any light at all
        bool repeats = false;                              // its colours are the device row above's
        int plain = -1;  // the one row it takes, as a plain pixel with its glow, or -1
        // Where the beams are faded out: the part of the device row each row covers.
        std::array<float, crt::rows_per_device_row> cover{};
    };

    // No target: nothing to draw.
    CrtSizeTables() = default;
    // For a target of `width` x `height` device pixels.
    CrtSizeTables(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // 0 where the beams and the mask are faded out, and the look is plain pixels with glow.
    double strength() const { return strength_; }
    const crt::LevelTables& levels() const { return *levels_; }

    const ColumnTap& column(int x) const { return columns_[static_cast<std::size_t>(x)]; }
    const RowTaps& row(int y) const { return rows_[static_cast<std::size_t>(y)]; }
    // Whether each device column from `begin` to just before `end` shows one picture column's
    // colour, unmasked.
    bool all_plain(int begin, int end) const {
        return not_plain_before_[static_cast<std::size_t>(end)] ==
               not_plain_before_[static_cast<std::size_t>(begin)];
    }
    // The end of the device columns from `x` on that repeat its colours. By reference, so that
    // std::min over it compiles to a branch: a conditional move would wait for the load, and a
    // faded picture would take a sixth longer.
    const int& repeats_until(int x) const { return repeats_until_[static_cast<std::size_t>(x)]; }

    // The device columns (rows) whose colours a picture column (row) reaches, its glow's
    // neighbours included: what a change there makes to draw again.
    const std::vector<CrtReach>& column_reach() const { return column_reach_; }
    const std::vector<CrtReach>& row_reach() const { return row_reach_; }

  private:
    void map_columns();
    void tabulate_rows();
    void find_reach();

    int width_ = 0;
    int height_ = 0;
    double strength_ = 0;
    const crt::LevelTables* levels_ = &crt::level_tables();
    std::vector<ColumnTap> columns_;
    std::vector<RowTaps> rows_;
    std::vector<CrtReach> column_reach_;
    std::vector<CrtReach> row_reach_;
    // The device columns before each that do not show one picture column's colour unmasked.
    std::vector<int> not_plain_before_;
    std::vector<int> repeats_until_;
};
