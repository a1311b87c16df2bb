// SPDX-License-Identifier: GPL-2.0-or-later
// The sharp scaling done on the processor, for a renderer that draws in software anyway: each
// picture goes straight into a window-sized texture through a map per window column and per
// window row, the same nearest-then-smooth result the two-step textures give on a GPU.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/window/geometry.h"
#include "platform/emulated/dac_colours.h"

class SharpScaler {
  public:
    // Where a window column or row takes its colour: picture pixel `first`, blended with
    // `second` by weight/256 where the smooth step falls between two different picture pixels.
    struct Tap {
        std::uint16_t first = 0;
        std::uint16_t second = 0;
        std::uint16_t weight = 0;  // 0: a plain copy of `first`
        bool operator==(const Tap&) const = default;
    };

    // For the layout's target rectangle; nothing is done when it is the one already set.
    void set_layout(const Layout& layout);
    int width() const { return static_cast<int>(columns_.size()); }
    int height() const { return static_cast<int>(rows_.size()); }

    // Writes width() x height() ARGB pixels, each row `pitch` bytes after the one before.
    void scale(const DacColours& colours, std::span<const std::uint8_t, frame_buffer_size> pixels,
               void* out, std::size_t pitch) const;

    const std::vector<Tap>& columns() const { return columns_; }
    const std::vector<Tap>& rows() const { return rows_; }

  private:
    Layout layout_{.prescale_x = 0, .prescale_y = 0, .target = {}};  // none yet
    std::vector<Tap> columns_;
    std::vector<Tap> rows_;
};

// The taps of `target` window pixels that show `pixels` picture pixels, each first repeated
// `prescale` times and the result filtered linearly, sampled at pixel centres, to `target`.
std::vector<SharpScaler::Tap> sharp_taps(int pixels, int prescale, int target);
