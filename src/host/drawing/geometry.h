// SPDX-License-Identifier: GPL-2.0-or-later
// Where the 320 x 200 picture goes in a window of any size: its shape, its letterbox, and the
// whole-number enlargement that keeps every pixel column as wide as its neighbours.
#pragma once

#include "host/options.h"

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const Rect&) const = default;
};

struct Layout {
    // The picture is first enlarged by these whole factors, nearest neighbour...
    int prescale_x = 1;
    int prescale_y = 1;
    // ...then drawn smoothly into this rectangle of the window (exactly, when it is the
    // prescaled size).
    Rect target;

    bool smooth() const;
    bool operator==(const Layout&) const = default;
};

// For a drawable area of `width` x `height` physical pixels.
Layout layout_for(int width, int height, PixelAspect aspect, IntegerScale integer_scale);

// The first window: the largest multiple of 320 x 240 that leaves a tenth of the desktop's
// usable area free, and at least 320 x 240.
int initial_window_multiple(int usable_width, int usable_height);
