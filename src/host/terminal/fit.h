// SPDX-License-Identifier: GPL-2.0-or-later
// Where the picture goes in the terminal: the largest 4:3 block of cells that fits, centred.
#pragma once

struct CellArea {
    int column = 0;  // 0-based, of the top-left cell
    int row = 0;
    int columns = 1;
    int rows = 1;

    bool operator==(const CellArea&) const = default;
};

// A cell's size in pixels; the 10 x 20 of common fonts stands in when the terminal does not say.
struct CellSize {
    int width_px = 10;
    int height_px = 20;

    // Its height over its width, which decides how many cells a 4:3 picture spans each way.
    constexpr double aspect() const { return static_cast<double>(height_px) / width_px; }
};

// `cell_aspect` is a cell's height over its width (CellSize::aspect).
CellArea fit_four_by_three(int terminal_columns, int terminal_rows, double cell_aspect);
