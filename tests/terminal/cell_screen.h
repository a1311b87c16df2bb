// SPDX-License-Identifier: GPL-2.0-or-later
// A screen of terminal cells fed the bytes the symbols renderer writes, or a tmux capture with
// its colours (capture-pane -p -e); and the message read back from the band of such a screen.
#pragma once

#include <string>
#include <vector>

#include "host/terminal/renderer.h"
#include "host/terminal/symbols_renderer.h"

namespace test_support {

struct Screen {
    struct Cell {
        std::string glyph = " ";
        int foreground = -1;
        int background = -1;
        bool operator==(const Cell&) const = default;
    };
    int columns;
    int rows;
    std::vector<Cell> cells;
    int row = 0;
    int column = 0;
    int foreground = -1;
    int background = -1;
    // A capture's lines end in newlines, and tmux writes SGR codes of its own (39, 49, ...);
    // the renderer's output must hold nothing but what it is known to write.
    bool capture = false;

    Screen(int c, int r) : columns(c), rows(r), cells(static_cast<std::size_t>(c * r)) {}

    Cell& at(int x, int y) { return cells[static_cast<std::size_t>(y * columns + x)]; }
    const Cell& at(int x, int y) const { return cells[static_cast<std::size_t>(y * columns + x)]; }

    void feed(const std::string& bytes);

  private:
    void apply_sgr(const std::vector<int>& values);
};

// The pixels of a sextant, a half block, the full block or a space (bit 0 top left ... bit 5
// bottom right); -1 for anything else.
int sextant_pattern(const std::string& glyph);
// The same for the glyphs of `symbols` (bits as SymbolsRenderer lays them out for those).
int symbol_pattern(const std::string& glyph, CellSymbols symbols);

// The message's characters in the band of a screen drawn by the symbols renderer (in
// `symbols`, truecolor) for a terminal of `geometry`: each glyph cell of the band is held against
// every glyph of the font drawn the same way, at each of the four places a glyph can start within
// its 8 pixels, and the best-fitting place and glyphs win. `misfit` is set to the share of the
// band's pixels that differ from the glyphs read.
std::string read_band(const Screen& screen, const TerminalGeometry& geometry,
                      double* misfit = nullptr, CellSymbols symbols = CellSymbols::sextants);

// How many glyphs of `text` (spaces around it left out) differ from the message where it fits
// best in `message`; all of them when fewer than 20 were read.
std::size_t misread(const std::string& text, const std::string& message);

// A screen of that size with one picture drawn on it by the symbols renderer.
Screen draw_symbols(const StoredPicture& picture, const TerminalGeometry& geometry,
                    CellSymbols symbols = CellSymbols::sextants);

}  // namespace test_support
