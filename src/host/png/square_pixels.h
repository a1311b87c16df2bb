// SPDX-License-Identifier: GPL-2.0-or-later
// A picture at 4:3 with square pixels, for GIF and PNG, whose pixel shape viewers ignore:
// 320N x 240N, each pixel N columns wide and the 200 rows repeated as evenly as possible (the
// recorder's sharp, src/host/drawing/sharp.h), so that N = 2 (640 x 480) repeats them 2, 3, 2,
// 3, 2 times in turn and N = 5 makes 5 x 6 blocks.
#pragma once

#include "host/drawing/sharp.h"
#include "platform/emulated/display_shape.h"
#include "platform/emulated/presenter.h"

struct SquarePixels {
    unsigned scale = 1;

    unsigned width() const { return screen_width * scale; }
    unsigned height() const { return square_rows * scale; }
    // The picture's row shown on row `y`: the one under the middle of that row.
    unsigned source_row(unsigned y) const { return nearest_source(y, screen_height, height()); }
    // The first row showing source row `row` (the rows of one source row are together).
    unsigned first_row(unsigned row) const {
        return (2 * row * height() + screen_height - 1) / (2 * screen_height);
    }
};
