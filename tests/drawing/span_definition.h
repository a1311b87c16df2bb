// SPDX-License-Identifier: GPL-2.0-or-later
// What the definition of smooth motion (host/look/motion_light.h) says a span's pictures show,
// the sharp way: the tests' reference for the window's fast paths.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/drawing/sharp_scaler.h"
#include "host/drawing/span_pictures.h"
#include "host/look/motion_light.h"

namespace drawing_checks {

// The span's colour of each picture pixel as 0xFFRRGGBB, by blend_span_light and span_colour.
inline std::vector<std::uint32_t> span_definition(const SpanPictures& span) {
    std::vector<Picture> views;
    for (std::size_t at = 0; at < span.count; ++at) {
        views.push_back(span.pictures[at]->view());
    }
    auto light = std::make_unique<motion::SpanLight>();
    motion::blend_span_light(views, std::span(span.periods.data(), span.count), *light);
    std::vector<std::uint32_t> argb(frame_buffer_size);
    for (std::size_t pixel = 0; pixel < frame_buffer_size; ++pixel) {
        const Rgb c = motion::span_colour(*light, pixel);
        argb[pixel] = 0xFF000000U | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    }
    return argb;
}

// A window `width` x `height` showing those colours the sharp way in `layout`: black around.
inline std::vector<std::uint32_t> span_window(const SpanPictures& span, const Layout& layout,
                                              int width, int height) {
    const std::vector<std::uint32_t> colours = span_definition(span);
    SharpScaler scaler;
    scaler.set_layout(layout);
    std::vector<std::uint32_t> window(
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000U);
    const Rect& t = layout.target;
    scaler.scale_area(
        std::span<const std::uint32_t, frame_buffer_size>(colours.data(), frame_buffer_size),
        window.data() + static_cast<std::size_t>(t.y * width + t.x),
        static_cast<std::size_t>(width) * 4, {0, 0, t.w, t.h});
    return window;
}

}  // namespace drawing_checks
