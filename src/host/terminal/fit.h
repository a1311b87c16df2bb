// Where the picture goes in the terminal: the largest 4:3 block of cells that fits, centred.
#pragma once

struct CellArea {
    int column = 0;  // 0-based, of the top-left cell
    int row = 0;
    int columns = 1;
    int rows = 1;

    bool operator==(const CellArea&) const = default;
};

// `cell_aspect` is a cell's height over its width (about 2 in most fonts).
CellArea fit_four_by_three(int terminal_columns, int terminal_rows, double cell_aspect);
