// SPDX-License-Identifier: GPL-2.0-or-later
// The picture in Unicode block symbols: every cell shows a few pixels of a coarser picture in
// two colours: 2 x 3 as one of the sextants (U+1FB00..U+1FB3B, with the half blocks and the
// space), which only some terminals draw; 2 x 2 as one of the quadrants (U+2596..U+259F, with
// the half blocks), which xterm's and the common fonts have; or two as the half block "▀", which
// every font has (the Linux console's too). Only the cells that differ from the last picture
// drawn are sent.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/terminal/renderer.h"
#include "platform/emulated/dac_colours.h"

enum class ColourDepth { truecolor, indexed_256 };
enum class CellSymbols { sextants, quadrants, half_blocks };

// How many pixels of the coarser picture one cell shows, across and down.
struct CellPixels {
    int across;
    int down;
};
CellPixels cell_pixels(CellSymbols symbols);

class SymbolsRenderer final : public Renderer {
  public:
    explicit SymbolsRenderer(ColourDepth depth, CellSymbols symbols = CellSymbols::sextants)
        : depth_(depth), symbols_(symbols) {}

    void resize(const TerminalGeometry& geometry) override;
    void draw(const StoredPicture& picture, std::string& out) override;
    // When the terminal was ever too small for the message to be read: how large it must be.
    std::string note_after_leaving() const override;

    const CellArea& area() const { return area_; }

    // The smallest terminal (at this cell shape) in which the message can be read: its 9 rows
    // need at least three quarters of the picture's rows and columns.
    static TerminalGeometry readable_size(CellSymbols symbols,
                                          double cell_aspect = CellSize{}.aspect());
    // UTF-8 of the symbol whose pixels are set in `pattern`: bit 0 top left, bit 1 top right,
    // bit 2 middle left, ... bit 5 bottom right.
    static std::string sextant(unsigned pattern);
    // The same for the quadrants: bit 0 top left, bit 1 top right, bit 2 bottom left, bit 3
    // bottom right.
    static std::string quadrant(unsigned pattern);

  private:
    static constexpr std::uint32_t unknown = 0xFFFFFFFF;  // no colour drawn there yet
    struct Cell {
        std::uint32_t foreground = unknown;
        std::uint32_t background = unknown;
        std::uint8_t pattern = 0;  // which of its pixels are in the foreground
        bool operator==(const Cell&) const = default;
    };

    void sample(const StoredPicture& picture);
    Cell cell_at(int column, int row) const;
    void append_colours(std::string& out, std::uint32_t foreground, std::uint32_t background);

    ColourDepth depth_;
    CellSymbols symbols_;
    int across_ = 2;  // pixels of a cell
    int down_ = 3;
    int terminal_columns_ = 0;
    CellArea area_;
    std::string too_small_;  // the first size seen at which the message could not be read
    double too_small_aspect_ = CellSize{}.aspect();  // and its cells' shape
    bool clear_ = true;
    // Source columns and rows each cell pixel covers, and the one at its centre.
    std::vector<int> column_edges_;
    std::vector<int> row_edges_;
    std::vector<int> column_centres_;
    std::vector<int> row_centres_;
    std::vector<std::uint8_t> sampled_;  // palette index of each cell pixel
    std::vector<Cell> drawn_;
    DacColours colours_;
    // Derived from the DAC when it changes: what each index is sent as, and its weight.
    std::array<std::uint32_t, 256> colour_of_index_{};
    std::array<int, 256> weight_of_index_{};
    std::uint32_t foreground_ = unknown;
    std::uint32_t background_ = unknown;
};

// The xterm 256-colour entry nearest to a colour (its 6 x 6 x 6 cube or its grey ramp).
std::uint8_t nearest_xterm_colour(std::uint8_t r, std::uint8_t g, std::uint8_t b);
