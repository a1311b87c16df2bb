// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing recorded pictures with the CRT look.
#include "host/recorder/crt_frames.h"

CrtFrames::CrtFrames(unsigned width, unsigned height)
    : width_(width), height_(height), words_(std::size_t{width} * height) {
    scaler_.set_size(static_cast<int>(width), static_cast<int>(height));
}

std::span<const std::uint32_t> CrtFrames::draw(const Picture& picture) {
    scaler_.scale(picture.pixels, picture.dac, words_.data(), std::size_t{width_} * 4);
    return words_;
}
