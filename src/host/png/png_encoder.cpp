// SPDX-License-Identifier: GPL-2.0-or-later
// libpng, writing into memory, so encoding and file handling fail separately and clearly.
#include "host/png/png_encoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "host/png/square_pixels.h"
#include "platform/emulated/dac_colours.h"

namespace {

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flush_nothing(png_structp) {}

// libpng's and zlib's memory, kept by each thread from one picture to the next: every picture
// asks for the same few blocks (the deflate window and hash tables, the row buffers), and
// handing them back to the system each time costs more than the encoding.
class BlockCache {
  public:
    BlockCache() = default;
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;
    ~BlockCache() {
        for (const Block& block : free_) {
            std::free(block.memory);
        }
    }

    void* take(std::size_t size) {
        for (std::size_t i = 0; i < free_.size(); ++i) {
            if (free_[i].size == size) {
                void* memory = free_[i].memory;
                free_[i] = free_.back();
                free_.pop_back();
                sizes_.emplace_back(memory, size);
                return memory;
            }
        }
        void* memory = std::malloc(size);
        if (memory != nullptr) {
            sizes_.emplace_back(memory, size);
        }
        return memory;
    }

    void give_back(void* memory) {
        for (std::size_t i = 0; i < sizes_.size(); ++i) {
            if (sizes_[i].first == memory) {
                free_.push_back({memory, sizes_[i].second});
                sizes_[i] = sizes_.back();
                sizes_.pop_back();
                return;
            }
        }
    }

  private:
    struct Block {
        void* memory;
        std::size_t size;
    };
    std::vector<Block> free_;
    std::vector<std::pair<void*, std::size_t>> sizes_;  // the blocks in use
};

png_voidp cache_malloc(png_structp png, png_alloc_size_t size) {
    return static_cast<BlockCache*>(png_get_mem_ptr(png))->take(size);
}

void cache_free(png_structp png, png_voidp memory) {
    if (memory != nullptr) {
        static_cast<BlockCache*>(png_get_mem_ptr(png))->give_back(memory);
    }
}

// A 4:3 screen of 320 x 200 has pixels 5 wide and 6 tall: 6 pixels per unit across, 5 down.
constexpr png_uint_32 pixels_per_unit_x = 6;
constexpr png_uint_32 pixels_per_unit_y = 5;

// Kept apart from any C++ object with a destructor, since libpng leaves by longjmp on error.
// `row` is the buffer for one widened row, sized by the caller.
bool encode_into(const Picture& picture, const DacColours& colours, unsigned square_scale,
                 std::vector<std::uint8_t>& row, std::vector<std::uint8_t>& out) {
    thread_local BlockCache cache;
    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr,
                                                &cache, cache_malloc, cache_free);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append_bytes, flush_nothing);
    const SquarePixels square{square_scale};
    const png_uint_32 width = square_scale == 0 ? screen_width : square.width();
    const png_uint_32 height = square_scale == 0 ? screen_height : square.height();
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[dac_entries];
    for (std::size_t entry = 0; entry < dac_entries; ++entry) {
        const Rgb rgb = colours.rgb(static_cast<std::uint8_t>(entry));
        palette[entry] = {rgb.r, rgb.g, rgb.b};
    }
    png_set_PLTE(png, info, palette, dac_entries);
    // Square pixels are what a PNG without the chunk means.
    if (square_scale == 0) {
        png_set_pHYs(png, info, pixels_per_unit_x, pixels_per_unit_y, PNG_RESOLUTION_UNKNOWN);
    }
    // Rows of palette indexes compress best unfiltered, and mostly-black pictures quickly.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    if (square_scale == 0) {
        for (std::size_t y = 0; y < screen_height; ++y) {
            png_write_row(png, picture.pixels.data() + y * screen_width);
        }
    } else {
        unsigned widened = screen_height;  // the source row now in `row`
        for (unsigned y = 0; y < height; ++y) {
            if (const unsigned source = square.source_row(y); source != widened) {
                const std::uint8_t* pixels = picture.pixels.data() + source * screen_width;
                for (unsigned x = 0; x < width; ++x) {
                    row[x] = pixels[x / square_scale];
                }
                widened = source;
            }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> encode_png(const Picture& picture, unsigned square_scale) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> row(square_scale == 0 ? 0 : SquarePixels{square_scale}.width());
    out.reserve(16 * 1024);
    // Pictures are encoded on several threads and out of order, so each has colours of its own.
    DacColours colours;
    colours.update(picture);
    if (!encode_into(picture, colours, square_scale, row, out)) {
        throw std::runtime_error("the PNG encoder failed");
    }
    return out;
}
