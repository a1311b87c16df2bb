// SPDX-License-Identifier: GPL-2.0-or-later
// Recorded pictures with the CRT look: the look's processor tables at the recording's size, and
// each picture drawn whole through them, for the PNG and video encoders.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "host/look/crt_model.h"
#include "host/look/crt_scaler.h"
#include "host/png/square_pixels.h"
#include "platform/emulated/display_shape.h"
#include "platform/emulated/presenter.h"

// A recording with the look is 320N x 240N, 4:3 with square pixels (the --scale N that PNG and
// GIF take for 4:3 too); without --scale, the smallest N whose 240N lines show all of the look,
// three device pixels a beam line: 5, 1600 x 1200.
inline constexpr unsigned default_crt_scale =
    static_cast<unsigned>((crt::fade_end * crt::beam_lines + square_rows - 1) / square_rows);
static_assert(default_crt_scale == 5);

inline SquarePixels crt_recording_size(unsigned scale) {
    return SquarePixels{scale == 0 ? default_crt_scale : scale};
}

// Copies share only the tables of the size, which never change, so each encoding thread draws
// with one of its own; copying a prepared one saves working out the tables again.
class CrtFrames {
  public:
    CrtFrames(unsigned width, unsigned height);

    unsigned width() const { return width_; }
    unsigned height() const { return height_; }
    // Called on a band's thread once its rows, `first` to just before `end`, are drawn: the
    // next step of the picture can go on there too. Bands begin on even rows.
    using BandDrawn = std::function<void(unsigned first, unsigned end)>;

    // The picture with the look, as 0xFFRRGGBB words, row after row; valid until the next call.
    // With `threads` above 1, bands of rows are drawn side by side, the same colours as one.
    std::span<const std::uint32_t> draw(const Picture& picture, unsigned threads = 1,
                                        const BandDrawn& drawn = {});
    // The words of the picture drawn last.
    std::span<const std::uint32_t> words() const { return words_; }

  private:
    unsigned width_;
    unsigned height_;
    std::vector<CrtScaler> scalers_;  // one a band: each keeps the rows it draws meanwhile
    std::vector<std::uint32_t> words_;
};
