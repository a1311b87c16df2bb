// SPDX-License-Identifier: GPL-2.0-or-later
// What the CRT look on the processor works out once for each picture: its palette's levels and
// light, where it sends any light (its own, or the glow its neighbours' light gives: in this
// intro most of the picture is black) and the glow there. Any number of areas of the picture
// are then drawn from it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "host/look/crt_light.h"
#include "host/look/crt_size_tables.h"
#include "platform/platform.h"

class CrtPictureLight {
  public:
    // The picture's light for drawing at the size of `tables` (kept by the caller while it is
    // drawn, as the picture is); the buffers of the last picture are reused.
    void set(const CrtSizeTables& tables, std::span<const std::uint8_t, frame_buffer_size> pixels,
             std::span<const std::uint8_t, dac_components> dac);

    // Whether any pixel of the picture row sends light.
    bool row_lit(int row) const { return row_lit_[static_cast<std::size_t>(row)]; }
    // Whether the pixel at `offset` sends light; and of the eight from it on, as one word that
    // is 0 when none does.
    bool lit(std::size_t offset) const { return lit_[offset] != 0; }
    std::uint64_t eight_lit(std::size_t offset) const {
        std::uint64_t eight = 0;
        std::memcpy(&eight, lit_.data() + offset, sizeof eight);
        return eight;
    }
    // The DAC levels of the pixel's colour.
    const std::array<std::uint8_t, 3>& levels(std::size_t offset) const {
        return levels_[pixels_[offset]];
    }
    // Where the pixel's glow is kept: 0, whose glow is none, for a pixel that sends no light.
    std::uint16_t place(std::size_t offset) const { return place_[offset]; }
    // The glow kept at `place`; where the beams are faded out, the whole light a plain pixel
    // sends with its glow.
    const crt::Light& glow(std::uint16_t place) const { return glow_[place]; }
    // Where the beams are faded out: the colour a plain pixel shows.
    std::uint32_t plain_word(std::size_t offset) const { return plain_words_[place_[offset]]; }

  private:
    void find_shining(const crt::LevelTables& level_tables,
                      std::span<const std::uint8_t, dac_components> dac);
    void spread_glow();
    void add_plain_light(const crt::LevelTables& level_tables);

    const std::uint8_t* pixels_ = nullptr;
    std::array<std::array<std::uint8_t, 3>, 256> levels_{};
    std::array<crt::Light, 256> light_{};
    std::array<std::uint8_t, 256> shines_{};
    std::vector<std::uint32_t> shining_;  // the offsets of the pixels that are not black
    std::vector<std::uint8_t> lit_;       // per pixel
    // The lit pixels' glow one after the other (the first, of every pixel not lit, none), and
    // each pixel's place among them: a few thousand in a picture, kept close together.
    std::vector<std::uint16_t> place_;
    std::vector<crt::Light> glow_;
    std::size_t places_ = 0;                 // of glow_, the first included
    std::vector<std::uint32_t> lit_pixels_;  // in order of their places
    std::array<bool, screen_height> row_lit_{};
    std::vector<std::uint32_t> plain_words_;  // by place, as glow_
};
