// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing recorded pictures with the CRT look.
#include "host/recorder/crt_frames.h"

#include <algorithm>
#include <thread>

#include "host/start_thread.h"

CrtFrames::CrtFrames(unsigned width, unsigned height)
    : width_(width), height_(height), scalers_(1), words_(std::size_t{width} * height) {
    scalers_.front().set_size(static_cast<int>(width), static_cast<int>(height));
}

std::span<const std::uint32_t> CrtFrames::draw(const Picture& picture, unsigned threads,
                                               const BandDrawn& drawn) {
    const unsigned pairs = (height_ + 1) / 2;
    const unsigned bands = std::clamp(threads, 1U, pairs);
    if (scalers_.size() < bands) {
        scalers_.resize(bands, scalers_.front());
    }
    const std::size_t pitch = std::size_t{width_} * 4;
    const auto draw_band = [&](unsigned band) {
        const unsigned first = pairs * band / bands * 2;
        const unsigned end = std::min(height_, pairs * (band + 1) / bands * 2);
        scalers_[band].scale_area(
            picture.pixels, picture.dac, words_.data() + std::size_t{first} * width_, pitch,
            {0, static_cast<int>(first), static_cast<int>(width_), static_cast<int>(end - first)});
        if (drawn) {
            drawn(first, end);
        }
    };
    std::vector<std::jthread> helpers;
    for (unsigned band = 1; band < bands; ++band) {
        helpers.push_back(start_thread<std::jthread>("the CRT look's drawing threads",
                                                     [&draw_band, band] { draw_band(band); }));
    }
    draw_band(0);
    return words_;
}
