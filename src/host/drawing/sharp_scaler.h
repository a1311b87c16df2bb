// SPDX-License-Identifier: GPL-2.0-or-later
// The sharp scaling done on the processor, for a renderer that draws in software anyway: each
// picture goes straight into a window-sized texture through a map per window column and per
// window row (sharp.h), the same nearest-then-smooth result the two-step textures give on a GPU.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/drawing/geometry.h"
#include "host/drawing/sharp.h"
#include "platform/emulated/dac_colours.h"

class SharpScaler {
  public:
    using Tap = SharpTap;

    // For the layout's target rectangle; nothing is done when it is the one already set.
    void set_layout(const Layout& layout);
    int width() const { return static_cast<int>(columns_.size()); }
    int height() const { return static_cast<int>(rows_.size()); }

    // Writes width() x height() ARGB pixels, each row `pitch` bytes after the one before.
    void scale(const DacColours& colours, std::span<const std::uint8_t, frame_buffer_size> pixels,
               void* out, std::size_t pitch);
    // Writes only the pixels of `area` (in the target's own coordinates, within it), the
    // area's top left pixel at `out`: the same colours a whole scale gives there.
    void scale_area(const DacColours& colours,
                    std::span<const std::uint8_t, frame_buffer_size> pixels, void* out,
                    std::size_t pitch, const Rect& area);

    // The same from the picture's colours as 0xFFRRGGBB words (a span's, for smooth motion).
    void scale_area(std::span<const std::uint32_t, frame_buffer_size> argb_pixels, void* out,
                    std::size_t pitch, const Rect& area);

    const std::vector<Tap>& columns() const { return columns_; }
    const std::vector<Tap>& rows() const { return rows_; }

  private:
    // `colour_of(offset)` gives the colour of the picture pixel at `offset`.
    template <typename ColourOf>
    void scale_from(ColourOf&& colour_of, void* out, std::size_t pitch, const Rect& area);

    Layout layout_{.prescale_x = 0, .prescale_y = 0, .target = {}};  // none yet
    std::vector<Tap> columns_;
    std::vector<Tap> rows_;
    // Two picture rows through the column map, and one blended window row.
    std::vector<std::uint32_t> widened_[2];
    std::vector<std::uint32_t> line_;
};
