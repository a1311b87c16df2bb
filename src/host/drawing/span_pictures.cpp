// SPDX-License-Identifier: GPL-2.0-or-later
// Shares of a span looked up by picture number.
#include "host/drawing/span_pictures.h"

#include <algorithm>

SpanPictures span_pictures(const PictureHistory& history, motion::Span span, std::size_t* missing) {
    std::array<motion::PictureShare, SpanPictures::most> shares{};
    const std::size_t all = motion::picture_shares(span, shares);
    // The newest shares matter most: a span longer than `most` pictures keeps its end.
    if (all > shares.size()) {
        const double from = span.end - static_cast<double>(shares.size());
        motion::picture_shares({from, span.end}, shares);
    }
    const std::size_t count = std::min(all, shares.size());
    SpanPictures found;
    std::size_t lacking = 0;
    double unplaced = 0;  // time of missing pictures before the first one found
    for (std::size_t at = 0; at < count; ++at) {
        const StoredPicture* picture = history.find(shares[at].picture);
        if (picture == nullptr) {
            ++lacking;
            if (found.count == 0) {
                unplaced += shares[at].periods;
            } else {
                found.periods[found.count - 1] += shares[at].periods;
            }
            continue;
        }
        found.pictures[found.count] = picture;
        found.periods[found.count] = shares[at].periods + (found.count == 0 ? unplaced : 0.0);
        ++found.count;
    }
    // Nothing of the span is kept (a span after a long stall): the newest picture stands for it.
    if (found.count == 0 && history.newest() != nullptr && count > 0) {
        found.pictures[0] = history.newest();
        found.periods[0] = unplaced;
        found.count = 1;
    }
    if (missing != nullptr) {
        *missing = lacking;
    }
    return found;
}
