// SPDX-License-Identifier: GPL-2.0-or-later
// Fitting 4:3 into a grid of cells that are not square.
#include "host/terminal/fit.h"

#include <algorithm>
#include <cmath>

#include "platform/emulated/display_shape.h"

// Tries the full height first and falls back to the full width when that needs too many columns.
// Leftover cells are halved, an odd one going to the right or bottom.
CellArea fit_four_by_three(int terminal_columns, int terminal_rows, double cell_aspect) {
    const int columns_available = std::max(1, terminal_columns);
    const int rows_available = std::max(1, terminal_rows);
    // NaN fails both comparisons too, so the division below never sees it or a zero.
    const double aspect = cell_aspect > 0.1 && cell_aspect < 10.0 ? cell_aspect : 2.0;

    // Columns × width : rows × height = 4 : 3, so columns = 4/3 × rows × aspect.
    int rows = rows_available;
    int columns = static_cast<int>(std::lround(display_width_per_height * rows * aspect));
    // In 40 x 24 cells of aspect 2, full height wants 64 columns, so it becomes 40 x 15.
    if (columns > columns_available) {
        columns = columns_available;
        rows = static_cast<int>(std::lround(display_height_per_width * columns / aspect));
    }
    CellArea area;
    area.columns = std::clamp(columns, 1, columns_available);
    area.rows = std::clamp(rows, 1, rows_available);
    area.column = (columns_available - area.columns) / 2;
    area.row = (rows_available - area.rows) / 2;
    return area;
}
