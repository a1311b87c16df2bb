// SPDX-License-Identifier: GPL-2.0-or-later
// The sharp look, defined here as the CRT look is in src/host/look/crt_model.h: every picture
// pixel one flat colour, as the frame buffer holds it, drawn as large as the display's shape
// asks. A picture 320 columns wide seldom lands on a whole multiple of its pixels, so each kind
// of output makes its pixels whole in the way it can afford:
//
//  - The window (both its GPU and its processor paths): the picture is first enlarged by the
//    whole factors just at or above its rectangle, each pixel repeated (nearest neighbour), and
//    that shrunk linearly to the rectangle (sharp_taps). Each pixel keeps a core of its own
//    colour, the same width as its neighbours' to a device pixel, and a seam blends at most
//    one device pixel of two colours: no pixel looks wider than the next, and a resize never
//    makes the picture shimmer. At a whole multiple nothing blends.
//  - The recorder's square copies (PNG and GIF at 320N x 240N, and the terminal's sixel
//    images): each device row or column shows the picture pixel under its middle
//    (nearest_source). A file has no seams to blend and a palette to keep, so its rows are
//    repeated as evenly as they go, 2, 3, 2, 3, 2 at 640 x 480; these are the window's rows
//    with each blended seam given to the colour weighing more, and at a whole multiple of the
//    200 rows (N = 5, 10, ...) they are the window's pixels exactly. The video and Y4M files
//    keep blocks of one size and say the pixels' shape instead, for the player to scale.
//  - The page: the browser enlarges its 320 x 200 canvas with `image-rendering: pixelated`
//    (web/index.html), its own nearest neighbour, done by its compositor for nothing. Between
//    two whole multiples some of its columns and rows are a device pixel wider than others; a
//    canvas drawn by a shader in two steps, as the window does, would cost every picture a
//    draw on the page's thread for a difference one rarely sees at a browser's sizes.
#pragma once

#include <cstdint>
#include <vector>

// Where a device column or row takes its colour: picture pixel `first`, blended with `second`
// by weight/256 where the linear step falls between two different picture pixels.
struct SharpTap {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::uint16_t weight = 0;  // 0: a plain copy of `first`
    bool operator==(const SharpTap&) const = default;
};

// The window's taps for `target` device pixels that show `pixels` picture pixels, each first
// repeated `prescale` times and the result filtered linearly, sampled at pixel centres.
std::vector<SharpTap> sharp_taps(int pixels, int prescale, int target);

// The recorder's: the picture pixel (of `pixels`) under the middle of device pixel `at` of
// `target`.
constexpr unsigned nearest_source(unsigned at, unsigned pixels, unsigned target) {
    return (2 * at + 1) * pixels / (2 * target);
}
