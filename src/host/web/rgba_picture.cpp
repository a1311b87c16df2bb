// Converting pictures for the canvas; the palette is widened again only when the DAC changed.
#include "host/web/rgba_picture.h"

#include <cstring>

#include "host/recorder/png_encoder.h"

void RgbaPicture::widen_palette(const Picture& picture) {
    for (std::size_t entry = 0; entry < dac_entries; ++entry) {
        const std::uint8_t rgba[4] = {widen_dac_level(picture.dac[entry * 3]),
                                      widen_dac_level(picture.dac[entry * 3 + 1]),
                                      widen_dac_level(picture.dac[entry * 3 + 2]), 255};
        std::memcpy(&palette_[entry], rgba, sizeof rgba);
    }
    palette_version_ = picture.dac_version;
    palette_valid_ = true;
}

void RgbaPicture::convert(const Picture& picture) {
    if (!palette_valid_ || palette_version_ != picture.dac_version) {
        widen_palette(picture);
    }
    for (std::size_t i = 0; i < frame_buffer_size; ++i) {
        std::memcpy(&bytes_[i * 4], &palette_[picture.pixels[i]], 4);
    }
}
