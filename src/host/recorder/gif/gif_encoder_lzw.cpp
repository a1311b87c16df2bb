// SPDX-License-Identifier: GPL-2.0-or-later
// Our own GIF encoder: the file's blocks as the GIF89a format lays them out, and the pixels in
// variable-length LZW codes, 8-bit roots, the code table cleared when it is full, and the codes
// packed low bit first into blocks of 255 bytes, making the same choices as giflib at every step
// (when a code grows a bit, when the table is cleared), so the bytes are those of Linux's build.
#include <unordered_map>

#include "host/recorder/gif/gif_encoder.h"

namespace {

constexpr unsigned root_bits = 8;
constexpr unsigned clear_code = 1U << root_bits;
constexpr unsigned end_code = clear_code + 1;
constexpr unsigned largest_code = 4095;

void put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void put_colours(std::vector<std::uint8_t>& out, const GifColours& colours) {
    for (const Rgb& colour : colours) {
        out.insert(out.end(), {colour.r, colour.g, colour.b});
    }
}

// The codes, packed low bit first, in data blocks of up to 255 bytes.
class CodeWriter {
  public:
    explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void put(unsigned code, unsigned bits) {
        shift_ |= static_cast<std::uint64_t>(code) << shifted_;
        shifted_ += bits;
        while (shifted_ >= 8) {
            byte(static_cast<std::uint8_t>(shift_ & 0xFF));
            shift_ >>= 8;
            shifted_ -= 8;
        }
    }

    void finish() {
        while (shifted_ > 0) {
            byte(static_cast<std::uint8_t>(shift_ & 0xFF));
            shift_ >>= 8;
            shifted_ = shifted_ > 8 ? shifted_ - 8 : 0;
        }
        if (!block_.empty()) {
            out_.push_back(static_cast<std::uint8_t>(block_.size()));
            out_.insert(out_.end(), block_.begin(), block_.end());
        }
        out_.push_back(0);  // the empty block that ends the data
    }

  private:
    void byte(std::uint8_t value) {
        if (block_.size() == 255) {
            out_.push_back(255);
            out_.insert(out_.end(), block_.begin(), block_.end());
            block_.clear();
        }
        block_.push_back(value);
    }

    std::vector<std::uint8_t>& out_;
    std::vector<std::uint8_t> block_;
    std::uint64_t shift_ = 0;
    unsigned shifted_ = 0;
};

void compress(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> pixels) {
    out.push_back(root_bits);
    CodeWriter writer(out);
    unsigned bits = root_bits + 1;
    unsigned next_code = end_code + 1;
    unsigned limit = 1U << bits;
    std::unordered_map<std::uint32_t, unsigned> table;
    // A code grows a bit once the next one to be made no longer fits, as giflib decides it
    // after each code written.
    const auto emit = [&](unsigned code) {
        writer.put(code, bits);
        if (next_code >= limit && code <= largest_code) {
            limit = 1U << ++bits;
        }
    };
    emit(clear_code);
    if (pixels.empty()) {
        emit(end_code);
        writer.finish();
        return;
    }
    unsigned current = pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const std::uint8_t pixel = pixels[i];
        const std::uint32_t key = (static_cast<std::uint32_t>(current) << 8) | pixel;
        if (const auto found = table.find(key); found != table.end()) {
            current = found->second;
            continue;
        }
        emit(current);
        current = pixel;
        if (next_code >= largest_code) {
            emit(clear_code);
            next_code = end_code + 1;
            bits = root_bits + 1;
            limit = 1U << bits;
            table.clear();
        } else {
            table.emplace(key, next_code++);
        }
    }
    emit(current);
    emit(end_code);
    writer.finish();
}

}  // namespace

struct GifEncoder::Library {};

GifEncoder::GifEncoder() = default;
GifEncoder::~GifEncoder() = default;

void GifEncoder::begin(unsigned width, unsigned height, const GifColours& colours) {
    const char header[] = "GIF89a";
    bytes_.insert(bytes_.end(), header, header + 6);
    put16(bytes_, width);
    put16(bytes_, height);
    bytes_.push_back(0xF7);  // a global table of 256 colours, 8 bits of colour resolution
    bytes_.push_back(0);     // background
    bytes_.push_back(0);     // pixel aspect: not given
    put_colours(bytes_, colours);
    // NETSCAPE2.0: loop forever.
    bytes_.insert(bytes_.end(), {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.',
                                 '0', 3, 1, 0, 0, 0});
}

void GifEncoder::control(int transparent) {
    bytes_.insert(bytes_.end(), {0x21, 0xF9, 4});
    bytes_.push_back(static_cast<std::uint8_t>((1 << 2) | (transparent >= 0 ? 1 : 0)));
    delay_offset_ = bytes_.size();
    put16(bytes_, 0);
    bytes_.push_back(static_cast<std::uint8_t>(transparent >= 0 ? transparent : 0xFF));
    bytes_.push_back(0);
}

void GifEncoder::image(unsigned left, unsigned top, unsigned width, unsigned height,
                       const GifColours* local, std::span<const std::uint8_t> pixels) {
    bytes_.push_back(0x2C);
    put16(bytes_, left);
    put16(bytes_, top);
    put16(bytes_, width);
    put16(bytes_, height);
    bytes_.push_back(local != nullptr ? 0x87 : 0x00);
    if (local != nullptr) {
        put_colours(bytes_, *local);
    }
    compress(bytes_, pixels);
}

void GifEncoder::end() {
    bytes_.push_back(0x3B);
}
