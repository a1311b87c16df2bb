// SPDX-License-Identifier: GPL-2.0-or-later
// libpng's reading side, over a byte buffer.
#include "support/png_reader.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>

#include "support/files.h"

namespace test_support {
namespace {

struct Source {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
};

void read_from_buffer(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->at + length > source->bytes->size()) {
        png_error(png, "truncated");
    }
    std::copy_n(source->bytes->data() + source->at, length, out);
    source->at += length;
}

bool decode_into(const std::vector<std::uint8_t>& bytes, DecodedPng& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    Source source{&bytes};
    png_set_read_fn(png, &source, read_from_buffer);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.bit_depth = png_get_bit_depth(png, info);
    out.colour_type = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) != 0) {
        for (int i = 0; i < entries; ++i) {
            out.palette.insert(out.palette.end(),
                               {palette[i].red, palette[i].green, palette[i].blue});
        }
    }
    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x, &y, &unit) != 0) {
        out.pixels_per_unit_x = x;
        out.pixels_per_unit_y = y;
        out.unit = unit;
    }
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    out.pixels.resize(row_bytes * out.height);
    for (std::uint32_t row = 0; row < out.height; ++row) {
        png_read_row(png, out.pixels.data() + row * row_bytes, nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

std::optional<DecodedPng> decode_png(const std::vector<std::uint8_t>& bytes) {
    DecodedPng out;
    if (bytes.size() < 8 || !decode_into(bytes, out)) {
        return std::nullopt;
    }
    return out;
}

std::optional<DecodedPng> read_png(const std::filesystem::path& path) {
    return decode_png(read_bytes(path));
}

}  // namespace test_support
