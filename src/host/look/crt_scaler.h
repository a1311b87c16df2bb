// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look on the processor: the model's functions worked out once per picture size into a
// table per device row (the light each of its picture rows sends, for each of the 64 DAC
// levels), a map per device column (the picture columns it covers, and the mask), and one
// table from linear light to display levels. A picture is then sums and lookups, and any part
// of it can be drawn alone: the same colours a whole picture gives there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/look/crt_model.h"
#include "platform/platform.h"

class CrtScaler {
  public:
    // A rectangle of the target, in its own device pixels.
    struct Area {
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
    };
    // A run of device columns or rows, `begin` to just before `end`.
    struct Reach {
        int begin = 0;
        int end = 0;
        bool operator==(const Reach&) const = default;
    };

    // For a target of `width` x `height` device pixels; nothing is done when it is the one set.
    void set_size(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    double strength() const { return strength_; }

    // Writes the pixels of `area` as ARGB (0xFFRRGGBB words), the area's top left pixel at
    // `out`, each row `pitch` bytes after the one before.
    void scale_area(std::span<const std::uint8_t, frame_buffer_size> pixels,
                    std::span<const std::uint8_t, dac_components> dac, void* out, std::size_t pitch,
                    const Area& area);
    void scale(std::span<const std::uint8_t, frame_buffer_size> pixels,
               std::span<const std::uint8_t, dac_components> dac, void* out, std::size_t pitch) {
        scale_area(pixels, dac, out, pitch, {0, 0, width_, height_});
    }

    // The device columns (rows) whose colours a picture column (row) reaches, its glow's
    // neighbours included: what a change there makes to draw again.
    const std::vector<Reach>& column_reach() const { return column_reach_; }
    const std::vector<Reach>& row_reach() const { return row_reach_; }

  private:
    struct ColumnTap {
        std::uint16_t first = 0;  // the first picture column covered
        std::uint16_t count = 0;  // 1 to 3
        std::array<float, 3> cover{};
        std::array<float, 3> mask{};  // per channel
    };
    struct RowTaps {
        int first = 0;  // the first picture row; rows outside the picture give no light
        // For each of the rows, the light it sends (the beams, or the plain pixel, without the
        // glow's share) for each DAC level, and the weight of its glow.
        std::array<std::array<float, 64>, crt::rows_per_device_row> light{};
        std::array<float, crt::rows_per_device_row> glow{};
        std::array<bool, crt::rows_per_device_row> lit{};  // sends any light at all
        bool repeats = false;                              // its colours are the device row above's
    };

    void glow_rows(std::span<const std::uint8_t, frame_buffer_size> pixels,
                   std::span<const std::uint8_t, dac_components> dac, int first_row, int end_row,
                   int first_column, int end_column);

    int width_ = 0;
    int height_ = 0;
    double strength_ = 0;
    std::vector<ColumnTap> columns_;
    std::vector<RowTaps> rows_;
    std::vector<Reach> column_reach_;
    std::vector<Reach> row_reach_;
    std::array<float, 64> level_light_{};
    std::vector<std::uint8_t> encode_;  // linear light x 65535 to display level

    // Per picture, for the area drawn: each pixel's levels, and the glow of the rows drawn.
    std::vector<float> glow_;  // [row - glow_first_row_][channel][column]
    int glow_first_row_ = 0;
    std::vector<std::array<float, 3>> line_;  // one device row's light per picture column
    std::vector<std::uint32_t> previous_;     // the last device row written, to repeat
};
