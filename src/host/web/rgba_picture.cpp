// SPDX-License-Identifier: GPL-2.0-or-later
// Converting pictures for the canvas; the colours are widened again only when the DAC changed.
#include "host/web/rgba_picture.h"

#include <cstring>

void RgbaPicture::convert(const Picture& picture) {
    colours_.update(picture);
    const std::array<std::uint32_t, dac_entries>& rgba = colours_.rgba_words();
    for (std::size_t i = 0; i < frame_buffer_size; ++i) {
        std::memcpy(&bytes_[i * 4], &rgba[picture.pixels[i]], 4);
    }
}
