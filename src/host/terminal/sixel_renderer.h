// SPDX-License-Identifier: GPL-2.0-or-later
// The picture as sixels, written straight from its palette indices with the DAC's own colours:
// every colour as the protocol can say it (a percentage a component), none merged. The image is
// the largest 4:3 one that fits, centred in the terminal; each picture pixel becomes a block of
// whole screen pixels, its columns and rows repeated as evenly as they go (the recorder's sharp).
// Where the terminal keeps the pixels an image does not set, only the pixels whose colour changed
// are painted after the first picture, over the last one.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/terminal/renderer.h"
#include "platform/emulated/dac_colours.h"

// What the terminal said its sixel graphics take; 0 where it did not say.
struct SixelLimits {
    int colour_registers = 0;  // colours in one image; 256 when not said
    int width_px = 0;          // the largest image
    int height_px = 0;
    // Whether an image's unset pixels show what was drawn there before (xterm); elsewhere
    // (mlterm) they show the background, so every picture is sent whole.
    bool keeps_pixels_below = false;

    bool operator==(const SixelLimits&) const = default;
};

class SixelRenderer final : public Renderer {
  public:
    explicit SixelRenderer(SixelLimits limits = {}) : limits_(limits) {}

    void resize(const TerminalGeometry& geometry) override;
    void draw(const StoredPicture& picture, std::string& out) override;
    bool erased_outside_the_pane() override { return std::exchange(erased_outside_, false); }

    // Where the image is and how large: its top-left cell (0-based), its size in screen pixels,
    // and the whole screen pixels across that each picture pixel has at least (0 when the
    // terminal is too small for one and the picture is shrunk).
    struct Placement {
        int column = 0;
        int row = 0;
        int width_px = 0;
        int height_px = 0;
        int scale = 0;
        bool operator==(const Placement&) const = default;
    };
    const Placement& placement() const { return placement_; }

    // The percentage a sixel colour register is given for an 8-bit component.
    static int percent(std::uint8_t component) { return (component * 100 + 127) / 255; }

  private:
    static constexpr std::uint32_t nothing_shown = 0xFFFFFFFF;

    void encode(const StoredPicture& picture, int first_row, int end_row,
                const std::vector<std::uint32_t>& colours, std::string& picture_out);

    SixelLimits limits_;
    TerminalGeometry geometry_;
    int cell_height_px_ = 20;
    Placement placement_;
    bool clear_ = true;
    // Through tmux, the cells of the last image, to be erased on the terminal outside before the
    // next (sixels stay where tmux only writes text over them); and whether that was done.
    std::string erase_;
    bool erased_outside_ = false;
    DacColours colours_;
    // For each image column (with how many screen columns it spans) its picture column, and
    // for each image row its picture row.
    std::vector<int> source_columns_;
    std::vector<int> column_repeats_;
    std::vector<int> source_rows_;
    std::vector<std::uint32_t> shown_;  // the colour each picture pixel was last painted in
    std::vector<std::uint8_t> changed_;
    std::string image_;
    std::vector<std::uint8_t> bits_;  // per colour of an image and image column: a sixel's bits
};

// For each of `size` screen pixels, the picture pixel (of `source_size`) under its centre: the
// recorder's sharp (host/drawing/sharp.h).
std::vector<int> nearest_sources(int size, int source_size);
