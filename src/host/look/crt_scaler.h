// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look on the processor: the model's functions worked out once per picture size into a
// table per device row (the light each of its picture rows sends, for each of the 64 DAC
// levels), a map per device column (the picture columns it covers, and the mask), and one
// table from linear light to display levels. A picture is then sums and lookups over the few
// pixels it lights (its glow found once a picture), and any part of it can be drawn alone: the
// same colours a whole picture gives there.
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
    // A new size needs the picture set again before it is drawn.
    void set_size(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    double strength() const { return strength_; }

    // The picture to draw from now on (kept by the caller while it is drawn): its light and
    // its glow are worked out once, for the rows the areas drawn need, however many areas are.
    void set_picture(std::span<const std::uint8_t, frame_buffer_size> pixels,
                     std::span<const std::uint8_t, dac_components> dac);
    // Writes the pixels of `area` of the picture set as ARGB (0xFFRRGGBB words), the area's
    // top left pixel at `out`, each row `pitch` bytes after the one before.
    void draw_area(void* out, std::size_t pitch, const Area& area);

    // The same for one picture given with the area.
    void scale_area(std::span<const std::uint8_t, frame_buffer_size> pixels,
                    std::span<const std::uint8_t, dac_components> dac, void* out, std::size_t pitch,
                    const Area& area) {
        set_picture(pixels, dac);
        draw_area(out, pitch, area);
    }
    void scale(std::span<const std::uint8_t, frame_buffer_size> pixels,
               std::span<const std::uint8_t, dac_components> dac, void* out, std::size_t pitch) {
        scale_area(pixels, dac, out, pitch, {0, 0, width_, height_});
    }

    // The device columns (rows) whose colours a picture column (row) reaches, its glow's
    // neighbours included: what a change there makes to draw again.
    const std::vector<Reach>& column_reach() const { return column_reach_; }
    const std::vector<Reach>& row_reach() const { return row_reach_; }

  private:
    // Red, green and blue light, and a fourth that stays 0: four floats go through the
    // processor's vector instructions as one.
    using Light = std::array<float, 4>;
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

    void draw_plain_row(const RowTaps& taps, std::uint32_t* words, const Area& area,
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
    // Where the look is plain pixels with their glow, most device pixels show one picture
    // pixel's colour: the device columns before each that do not, and those colours.
    std::vector<int> not_plain_before_;
    // For each device column, the end of the columns from it on that repeat its colours.
    std::vector<int> repeats_until_;
    std::array<float, 64> plain_light_{};
    std::vector<std::uint32_t> plain_words_;  // by place, as glow_

    // The picture set: its palette's levels and light, where it sends any light (its own, or
    // its glow, which its neighbours' light gives: in this intro most of it is black) and the
    // glow there, and the rows that send any.
    const std::uint8_t* pixels_ = nullptr;
    std::array<std::array<std::uint8_t, 3>, 256> levels_{};
    std::array<Light, 256> light_{};
    std::array<std::uint8_t, 256> shines_{};
    std::vector<std::uint32_t> shining_;  // the offsets of the pixels that are not black
    std::vector<std::uint8_t> lit_;       // per pixel
    // The lit pixels' glow, and where the beams are faded out the whole light a plain pixel
    // sends with its glow, one after the other (the first, of every pixel not lit, none), and
    // each pixel's place among them: a few thousand in a picture, kept close together.
    std::vector<std::uint16_t> place_;
    std::vector<Light> glow_;
    std::size_t places_ = 0;                 // of glow_, the first included
    std::vector<std::uint32_t> lit_pixels_;  // in order of their places
    std::array<bool, screen_height> row_lit_{};
    std::vector<Light> line_;          // one device row's light per picture column
    std::vector<std::uint8_t> black_;  // per picture column of the line: no light
};
