// SPDX-License-Identifier: GPL-2.0-or-later
// libpng's simplified reading, which converts any PNG to 8-bit RGBA.
#include "host/png/png_decoder.h"

#include <png.h>

RgbaImage decode_png_rgba(std::span<const std::uint8_t> file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) {
        return {};
    }
    image.format = PNG_FORMAT_RGBA;
    RgbaImage decoded{.width = image.width, .height = image.height, .pixels = {}};
    decoded.pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return {};
    }
    return decoded;
}
