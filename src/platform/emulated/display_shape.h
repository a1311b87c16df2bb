// SPDX-License-Identifier: GPL-2.0-or-later
// The shape a VGA monitor gives mode 13h: the 320 x 200 picture fills a 4:3 screen, so each
// pixel is 5 wide and 6 tall, and in square pixels the picture is 320 x 240. Every presenter,
// recording and file that shows the picture at that shape takes its numbers from here.
#pragma once

#include "platform/platform.h"

// So much across for so much down, in lowest terms.
struct Proportion {
    int across = 1;
    int down = 1;
};

// The picture on the monitor: 4 wide for every 3 tall.
inline constexpr Proportion display_shape{4, 3};
// One picture pixel on the monitor: 5 wide for every 6 tall.
inline constexpr Proportion pixel_shape{5, 6};
// The picture with square pixels instead, as the frame buffer holds it: 8 wide for every 5 tall.
inline constexpr Proportion frame_buffer_shape{8, 5};

// The display's shape in square pixels: 320 columns, and the 200 rows as 240.
inline constexpr int square_columns = screen_width;
inline constexpr int square_rows = screen_height * pixel_shape.down / pixel_shape.across;

// The display's width over its height, 4/3, and its height over its width, 3/4, for those that
// fit it in floating point.
inline constexpr double display_width_per_height =
    static_cast<double>(display_shape.across) / display_shape.down;
inline constexpr double display_height_per_width =
    static_cast<double>(display_shape.down) / display_shape.across;

// How many rows tall a picture pixel `width` columns wide is, to the nearest whole row:
// round(width x 6 / 5), halves down (none fall on one).
constexpr int pixel_height_for(int width) {
    return (width * pixel_shape.down + pixel_shape.across / 2) / pixel_shape.across;
}

// The pixels' shape makes the display's, and the frame buffer's is the picture's own.
static_assert(screen_width * pixel_shape.across * display_shape.down ==
              screen_height * pixel_shape.down * display_shape.across);
static_assert(screen_width * frame_buffer_shape.down == screen_height * frame_buffer_shape.across);
// The 200 rows become a whole number of square rows, 240, at the display's shape.
static_assert(screen_height * pixel_shape.down % pixel_shape.across == 0);
static_assert(square_columns * display_shape.down == square_rows * display_shape.across);
static_assert(square_rows == 240);
