// SPDX-License-Identifier: GPL-2.0-or-later
// The PNG file written by hand around zlib: a handful of chunks, so the compressor's match
// search can be tuned to these pictures, which libpng does not allow.
#include "host/png/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "host/png/square_pixels.h"
#include "platform/emulated/dac_colours.h"
#include "platform/emulated/display_shape.h"

namespace {

constexpr std::array<std::uint8_t, 8> png_signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t bit_depth = 8;
constexpr std::uint8_t colour_type_palette = 3;
constexpr std::uint8_t colour_type_truecolour = 2;
constexpr std::uint8_t filter_none = 0;
constexpr std::uint8_t unit_unknown = 0;  // pHYs: the shape only, no size in metres

// A 4:3 screen of 320 x 200 has pixels 5 wide and 6 tall: 6 pixels per unit across, 5 down.
constexpr auto pixels_per_unit_x = static_cast<std::uint32_t>(pixel_shape.down);
constexpr auto pixels_per_unit_y = static_cast<std::uint32_t>(pixel_shape.across);

// The compressor's settings, measured on whole recordings (docs/recordings.md). At 320 x 200 a
// row is either nearly black, with a few single star pixels, or one of the band's: the black
// rows compress best as runs, which also costs least, and the band's rows by a search of 512
// steps. A 4:3 picture's repeated rows are best matched whole, one row back: the search has to
// reach that far through the black row's every byte, and take the whole length it finds.
constexpr int compression_level = 9;
// Its hash table of 32K entries stays in the cache; level 9's twice as many made nothing smaller.
constexpr int memory_level = 8;
struct Search {
    int good_length;  // a match this long already quarters the search at the next byte
    int lazy_length;  // a match this long is taken without looking one byte further
    int nice_length;  // a match this long ends the search
    int chain_length;
};
constexpr Search picture_search{4, 258, 32, 512};
Search four_by_three_search(unsigned width) {
    return {4, 258, 258, static_cast<int>(width)};
}
// A truecolour picture with the CRT look is 5.8 MB of samples at 1600 x 1200, mostly black, its
// lit rows the mask's stripes repeating every 9 bytes: unfiltered rows with level 6's search
// make it 4 % larger than level 9's in a third of the time, and each filter or PNG's usual
// choice among them made it 5 to 30 % larger.
constexpr Search truecolour_search{8, 16, 128, 128};
// A row with fewer lit pixels than this in 320 is compressed as runs.
constexpr std::size_t sparse_row_pixels = 20;

bool is_sparse(const std::uint8_t* row) {
    return static_cast<std::size_t>(std::count_if(
               row, row + screen_width, [](std::uint8_t p) { return p != 0; })) < sparse_row_pixels;
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// Opens a chunk: its length (patched by `close_chunk`) and type. Returns where it starts.
std::size_t open_chunk(std::vector<std::uint8_t>& out, std::string_view type) {
    const std::size_t start = out.size();
    put_u32(out, 0);
    out.insert(out.end(), type.begin(), type.end());
    return start;
}

void close_chunk(std::vector<std::uint8_t>& out, std::size_t start) {
    const std::size_t data = start + 8;
    const auto length = static_cast<std::uint32_t>(out.size() - data);
    for (int i = 0; i < 4; ++i) {
        out[start + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(length >> (24 - 8 * i));
    }
    // The CRC covers the type and the data.
    const uLong crc = crc32(crc32(0, nullptr, 0), out.data() + start + 4,
                            static_cast<uInt>(out.size() - start - 4));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

// One compressor a thread, reset for every picture: its window and hash tables are the same
// size each time, and allocating them anew cost more than the compression itself.
class Compressor {
  public:
    Compressor() {
        if (deflateInit2(&stream_, compression_level, Z_DEFLATED, MAX_WBITS, memory_level,
                         Z_DEFAULT_STRATEGY) != Z_OK) {
            throw std::runtime_error("the PNG encoder failed: out of memory");
        }
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    ~Compressor() { deflateEnd(&stream_); }

    void start(const Search& search) {
        deflateReset(&stream_);  // which also brings back the level's own search lengths
        deflateTune(&stream_, search.good_length, search.lazy_length, search.nice_length,
                    search.chain_length);
        strategy_ = Z_DEFAULT_STRATEGY;
        used_ = 0;
    }

    // Rows from here on as runs only, or by the search; a change ends the block of rows before.
    void use_runs(bool runs) {
        const int strategy = runs ? Z_RLE : Z_DEFAULT_STRATEGY;
        if (strategy == strategy_) {
            return;
        }
        // zlib ends the block first, and asks again while it needs more room for it.
        for (;;) {
            const std::size_t had = used_;
            make_room();
            const int result = deflateParams(&stream_, compression_level, strategy);
            used_ = buffer_.size() - stream_.avail_out;
            if (result == Z_OK) {
                break;
            }
            if (result != Z_BUF_ERROR || used_ == had) {
                throw std::runtime_error("the PNG encoder failed");
            }
        }
        strategy_ = strategy;
    }

    void add(const std::uint8_t* bytes, std::size_t size) { run(bytes, size, Z_NO_FLUSH); }

    // Ends the stream and appends it to `out`.
    void finish(std::vector<std::uint8_t>& out) {
        run(nullptr, 0, Z_FINISH);
        out.insert(out.end(), buffer_.begin(),
                   buffer_.begin() + static_cast<std::ptrdiff_t>(used_));
    }

  private:
    void run(const std::uint8_t* bytes, std::size_t size, int flush) {
        stream_.next_in = const_cast<Bytef*>(bytes);  // zlib's interface predates const
        stream_.avail_in = static_cast<uInt>(size);
        for (;;) {
            make_room();
            const int result = deflate(&stream_, flush);
            used_ = buffer_.size() - stream_.avail_out;
            if (result == Z_STREAM_END || (flush == Z_NO_FLUSH && stream_.avail_in == 0)) {
                return;
            }
            if (result != Z_OK && result != Z_BUF_ERROR) {
                throw std::runtime_error("the PNG encoder failed");
            }
        }
    }

    // Room for a block's worth of output behind what is written.
    void make_room() {
        if (buffer_.size() - used_ < 64 * 1024) {
            buffer_.resize(std::max<std::size_t>(2 * buffer_.size(), 256 * 1024));
        }
        stream_.next_out = buffer_.data() + used_;
        stream_.avail_out = static_cast<uInt>(buffer_.size() - used_);
    }

    z_stream stream_{};
    int strategy_ = Z_DEFAULT_STRATEGY;
    std::vector<std::uint8_t>
        buffer_;  // the compressed stream so far, kept from picture to picture
    std::size_t used_ = 0;
};

// One compressor a thread, for every kind of picture.
Compressor& thread_compressor() {
    thread_local Compressor compressor;
    return compressor;
}

void put_header(std::vector<std::uint8_t>& out, std::uint32_t width, std::uint32_t height,
                std::uint8_t colour_type) {
    out.insert(out.end(), png_signature.begin(), png_signature.end());
    const std::size_t chunk = open_chunk(out, "IHDR");
    put_u32(out, width);
    put_u32(out, height);
    // Compression method 0, filter method 0, no interlacing.
    out.insert(out.end(), {bit_depth, colour_type, 0, 0, 0});
    close_chunk(out, chunk);
}

}  // namespace

std::vector<std::uint8_t> encode_png_rgb(std::span<const std::uint32_t> words, unsigned width,
                                         unsigned height, bool five_by_six) {
    if (words.size() != std::size_t{width} * height) {
        throw std::invalid_argument("encode_png_rgb: the words are not width x height");
    }
    std::vector<std::uint8_t> out;
    put_header(out, width, height, colour_type_truecolour);
    if (five_by_six) {
        const std::size_t shape = open_chunk(out, "pHYs");
        put_u32(out, pixels_per_unit_x);
        put_u32(out, pixels_per_unit_y);
        out.push_back(unit_unknown);
        close_chunk(out, shape);
    }

    Compressor& compressor = thread_compressor();
    compressor.start(truecolour_search);
    constexpr std::size_t pixel_bytes = 3;
    const std::size_t row_bytes = std::size_t{width} * pixel_bytes;
    std::vector<std::uint8_t> row(row_bytes);
    const std::size_t chunk = open_chunk(out, "IDAT");
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint32_t* pixels = words.data() + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            row[x * pixel_bytes] = static_cast<std::uint8_t>(pixels[x] >> 16);
            row[x * pixel_bytes + 1] = static_cast<std::uint8_t>(pixels[x] >> 8);
            row[x * pixel_bytes + 2] = static_cast<std::uint8_t>(pixels[x]);
        }
        compressor.add(&filter_none, 1);
        compressor.add(row.data(), row_bytes);
    }
    compressor.finish(out);
    close_chunk(out, chunk);
    close_chunk(out, open_chunk(out, "IEND"));
    return out;
}

std::vector<std::uint8_t> encode_png(const Picture& picture, unsigned square_scale) {
    const SquarePixels square{square_scale};
    const std::uint32_t width = square_scale == 0 ? screen_width : square.width();
    const std::uint32_t height = square_scale == 0 ? screen_height : square.height();
    std::vector<std::uint8_t> out;
    out.reserve(16 * 1024);
    out.insert(out.end(), png_signature.begin(), png_signature.end());

    std::size_t chunk = open_chunk(out, "IHDR");
    put_u32(out, width);
    put_u32(out, height);
    // Compression method 0, filter method 0, no interlacing.
    out.insert(out.end(), {bit_depth, colour_type_palette, 0, 0, 0});
    close_chunk(out, chunk);

    // The palette as long as the highest index the picture uses, which a viewer needs, and no
    // longer: the indexes stay the DAC's, so the picture reads back as the screen held it.
    // Pictures are encoded on several threads and out of order, so each has colours of its own.
    DacColours colours;
    colours.update(picture);
    const std::size_t entries = std::size_t{*std::ranges::max_element(picture.pixels)} + 1;
    chunk = open_chunk(out, "PLTE");
    for (std::size_t entry = 0; entry < entries; ++entry) {
        const Rgb rgb = colours.rgb(static_cast<std::uint8_t>(entry));
        out.insert(out.end(), {rgb.r, rgb.g, rgb.b});
    }
    close_chunk(out, chunk);

    // Square pixels are what a PNG without the chunk means.
    if (square_scale == 0) {
        chunk = open_chunk(out, "pHYs");
        put_u32(out, pixels_per_unit_x);
        put_u32(out, pixels_per_unit_y);
        out.push_back(unit_unknown);
        close_chunk(out, chunk);
    }

    // Rows of palette indexes compress best unfiltered.
    Compressor& compressor = thread_compressor();
    chunk = open_chunk(out, "IDAT");
    if (square_scale == 0) {
        compressor.start(picture_search);
        for (std::size_t y = 0; y < screen_height; ++y) {
            const std::uint8_t* row = picture.pixels.data() + y * screen_width;
            compressor.use_runs(is_sparse(row));
            compressor.add(&filter_none, 1);
            compressor.add(row, screen_width);
        }
    } else {
        compressor.start(four_by_three_search(width));
        std::vector<std::uint8_t> row(width);
        unsigned widened = screen_height;  // the source row now in `row`
        for (unsigned y = 0; y < height; ++y) {
            if (const unsigned source = square.source_row(y); source != widened) {
                const std::uint8_t* pixels = picture.pixels.data() + source * screen_width;
                for (unsigned x = 0; x < width; ++x) {
                    row[x] = pixels[x / square_scale];
                }
                widened = source;
            }
            compressor.add(&filter_none, 1);
            compressor.add(row.data(), row.size());
        }
    }
    compressor.finish(out);
    close_chunk(out, chunk);

    chunk = open_chunk(out, "IEND");
    close_chunk(out, chunk);
    return out;
}
