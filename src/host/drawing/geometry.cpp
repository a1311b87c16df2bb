// SPDX-License-Identifier: GPL-2.0-or-later
// Letterboxing and scale factors.
#include "host/drawing/geometry.h"

#include <algorithm>

#include "platform/emulated/display_shape.h"
#include "platform/platform.h"

namespace {

Rect centred(int width, int height, int w, int h) {
    return {(width - w) / 2, (height - h) / 2, w, h};
}

int ceil_div(int numerator, int denominator) {
    return (numerator + denominator - 1) / denominator;
}

}  // namespace

bool Layout::smooth() const {
    return target.w != prescale_x * screen_width || target.h != prescale_y * screen_height;
}

Layout layout_for(int width, int height, PixelAspect aspect, IntegerScale integer_scale) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    const bool square = aspect == PixelAspect::square;
    // The shape the picture is drawn at: the display's, or square pixels.
    const Proportion shape = square ? frame_buffer_shape : display_shape;
    const int shape_w = shape.across;
    const int shape_h = shape.down;
    Layout layout;
    if (integer_scale == IntegerScale::both) {
        int factor = 1;
        while (screen_width * (factor + 1) <= width &&
               screen_height * (square ? factor + 1 : pixel_height_for(factor + 1)) <= height) {
            ++factor;
        }
        layout.prescale_x = factor;
        layout.prescale_y = square ? factor : pixel_height_for(factor);
        layout.target = centred(width, height, screen_width * layout.prescale_x,
                                screen_height * layout.prescale_y);
        return layout;
    }
    if (integer_scale == IntegerScale::vertical) {
        // Every picture row becomes the same whole number of window rows, so the rows stay
        // exactly even; the columns are as wide as the shape asks, sharply scaled.
        const auto shape_width = [&](int rows) {
            return (screen_height * rows * shape_w + shape_h / 2) / shape_h;
        };
        int rows = 1;
        while (screen_height * (rows + 1) <= height && shape_width(rows + 1) <= width) {
            ++rows;
        }
        const int w = shape_width(rows);
        layout.prescale_x = std::max(1, ceil_div(w, screen_width));
        layout.prescale_y = rows;
        layout.target = centred(width, height, w, screen_height * rows);
        return layout;
    }
    // The rectangle fills the window's width or its height.
    int w = width;
    int h = (width * shape_h + shape_w / 2) / shape_w;
    if (h > height) {
        h = height;
        w = std::min(width, (height * shape_w + shape_h / 2) / shape_h);
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    layout.target = centred(width, height, w, h);
    // Enlarged to the first whole multiple at or above the target, the smooth step only ever
    // shrinks by less than half, so each picture pixel keeps a sharp core.
    layout.prescale_x = std::max(1, ceil_div(w, screen_width));
    layout.prescale_y = std::max(1, ceil_div(h, screen_height));
    return layout;
}

int initial_window_multiple(int usable_width, int usable_height) {
    int multiple = 1;
    while (square_columns * (multiple + 1) * 10 <= usable_width * 9 &&
           square_rows * (multiple + 1) * 10 <= usable_height * 9) {
        ++multiple;
    }
    return multiple;
}
