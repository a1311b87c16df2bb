// SPDX-License-Identifier: GPL-2.0-or-later
// What the processor's drawing is held to, in memory and on an X server alike: the window a
// whole redraw gives, and how far a window's pixels are from the CRT look's model.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/drawing/geometry.h"
#include "host/drawing/sharp_scaler.h"
#include "host/look/crt_model.h"
#include "host/look/crt_scaler.h"
#include "host/options.h"
#include "platform/emulated/dac_colours.h"
#include "platform/emulated/presenter.h"

namespace drawing_checks {

// The CrtScaler's tolerance against the model (its float tables beside the model's doubles),
// which the window's path adds nothing to.
constexpr int tolerance = 2;

struct Size {
    int width;
    int height;
};
// The picture filling the window, letterboxed left and right (1440 x 1080 in 1920 x 1080), and
// a size of no round scale, letterboxed above and below.
constexpr Size window_sizes[] = {{960, 720}, {1920, 1080}, {1000, 700}};

inline Layout layout_of(Size size) {
    return layout_for(size.width, size.height, PixelAspect::four_by_three, IntegerScale::off);
}

// The window a whole redraw of `picture` gives: black, and the picture scaled with `look` into
// the layout's target.
inline std::vector<std::uint32_t> whole_window(const StoredPicture& picture, Look look, Size size) {
    const Layout layout = layout_of(size);
    const Rect& t = layout.target;
    std::vector<std::uint32_t> window(static_cast<std::size_t>(size.width * size.height),
                                      0xFF000000U);
    std::uint32_t* corner = window.data() + static_cast<std::size_t>(t.y * size.width + t.x);
    const auto pitch = static_cast<std::size_t>(size.width) * 4;
    if (look == Look::crt) {
        CrtScaler scaler;
        scaler.set_size(t.w, t.h);
        scaler.scale(picture.pixels, picture.dac, corner, pitch);
    } else {
        DacColours colours;
        colours.update(picture);
        SharpScaler scaler;
        scaler.set_layout(layout);
        scaler.scale(colours, picture.pixels, corner, pitch);
    }
    return window;
}

// How far what a window of `size` shows is from the model: the largest difference of a
// channel in the picture's rectangle (every fourth row, every column), and the pixels around
// it that are not black.
struct Agreement {
    int worst = 0;
    int lit_letterbox = 0;
};

template <typename Shown>
Agreement against_model(const StoredPicture& picture, Size size, const Shown& shown) {
    auto source = std::make_unique<crt::SourceLight>();
    crt::compute_source_light(picture.pixels, picture.dac, *source);
    const Rect t = layout_of(size).target;
    Agreement agreement;
    for (int y = 0; y < size.height; ++y) {
        const bool in_rows = y >= t.y && y < t.y + t.h;
        for (int x = 0; x < size.width; ++x) {
            const std::uint32_t colour = shown(x, y) & 0xFFFFFFU;
            if (!in_rows || x < t.x || x >= t.x + t.w) {
                agreement.lit_letterbox += colour != 0;
                continue;
            }
            if ((y - t.y) % 4 != 0) {
                continue;
            }
            const Rgb want = crt::crt_pixel(*source, t.w, t.h, x - t.x, y - t.y);
            agreement.worst =
                std::max({agreement.worst, std::abs(int{want.r} - static_cast<int>(colour >> 16)),
                          std::abs(int{want.g} - static_cast<int>(colour >> 8 & 255)),
                          std::abs(int{want.b} - static_cast<int>(colour & 255))});
        }
    }
    return agreement;
}

}  // namespace drawing_checks
