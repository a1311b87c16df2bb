// SPDX-License-Identifier: GPL-2.0-or-later
// The pictures a refresh's span of the intro's clock shows, found among the last few kept, each
// with its time on screen within the span (motion::picture_shares).
#pragma once

#include <array>
#include <cstddef>

#include "host/live/picture_history.h"
#include "host/look/motion_light.h"

struct SpanPictures {
    // More than a refresh of 24 Hz can hold; a longer span's oldest pictures give way.
    static constexpr std::size_t most = 8;
    std::array<const StoredPicture*, most> pictures{};
    std::array<double, most> periods{};
    std::size_t count = 0;

    const StoredPicture& newest() const { return *pictures[count - 1]; }
};

// The pictures of `span`, oldest first. A picture no longer kept, or not come yet, gives its
// time to the nearest one that is (so the weights still cover the whole span); `missing` says
// how many did. No picture at all: a count of 0.
SpanPictures span_pictures(const PictureHistory& history, motion::Span span,
                           std::size_t* missing = nullptr);
