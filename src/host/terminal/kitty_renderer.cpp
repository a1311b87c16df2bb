// SPDX-License-Identifier: GPL-2.0-or-later
// Transmitting each new picture as one zlib-compressed RGB image that replaces the last.
#include "host/terminal/kitty_renderer.h"

#include <zlib.h>

#include <stdexcept>
#include <string_view>

#include "host/terminal/terminal_answers.h"

namespace {

constexpr char base64_digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

void append_base64(std::string& out, const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    for (; at + 3 <= size; at += 3) {
        const std::uint32_t triple =
            (std::uint32_t{data[at]} << 16) | (std::uint32_t{data[at + 1]} << 8) | data[at + 2];
        out += base64_digits[(triple >> 18) & 63];
        out += base64_digits[(triple >> 12) & 63];
        out += base64_digits[(triple >> 6) & 63];
        out += base64_digits[triple & 63];
    }
    if (const std::size_t rest = size - at; rest > 0) {
        std::uint32_t triple = std::uint32_t{data[at]} << 16;
        if (rest == 2) {
            triple |= std::uint32_t{data[at + 1]} << 8;
        }
        out += base64_digits[(triple >> 18) & 63];
        out += base64_digits[(triple >> 12) & 63];
        out += rest == 2 ? base64_digits[(triple >> 6) & 63] : '=';
        out += '=';
    }
}

void KittyRenderer::resize(const TerminalGeometry& geometry) {
    geometry_ = geometry;
    area_ = fit_four_by_three(geometry.columns, geometry.rows, geometry.cell_size().aspect());
    clear_ = true;
    last_rgb_.clear();
}

void KittyRenderer::draw(const StoredPicture& picture, std::string& out) {
    colours_.update(picture);
    rgb_.resize(std::size_t{frame_buffer_size} * 3);
    std::uint8_t* out_rgb = rgb_.data();
    for (const std::uint8_t index : picture.pixels) {
        const Rgb colour = colours_.rgb(index);
        *out_rgb++ = colour.r;
        *out_rgb++ = colour.g;
        *out_rgb++ = colour.b;
    }
    if (!clear_ && rgb_ == last_rgb_) {
        return;  // the screen already shows it
    }
    last_rgb_ = rgb_;

    uLongf compressed_size = compressBound(static_cast<uLong>(rgb_.size()));
    compressed_.resize(compressed_size);
    if (compress2(compressed_.data(), &compressed_size, rgb_.data(),
                  static_cast<uLong>(rgb_.size()), Z_BEST_SPEED) != Z_OK) {
        throw std::runtime_error("cannot compress a picture for the terminal");
    }
    encoded_.clear();
    append_base64(encoded_, compressed_.data(), compressed_size);

    if (clear_) {
        out += "\x1b[0m\x1b[2J";
        clear_ = false;
    }
    // Image 1 in placement 1: each transmission replaces the picture in place. q=2 keeps the
    // terminal's replies out of the keyboard input; C=1 leaves the cursor where it is.
    image_.clear();
    for (std::size_t at = 0; at < encoded_.size() || at == 0; at += chunk_size) {
        const bool last = at + chunk_size >= encoded_.size();
        image_ += "\x1b_G";
        if (at == 0) {
            image_ +=
                "a=T,f=24,o=z,s=320,v=200,i=1,p=1,q=2,C=1,c=" + std::to_string(area_.columns) +
                ",r=" + std::to_string(area_.rows) + ',';
        }
        image_ += last ? "m=0;" : "m=1;";
        image_.append(encoded_, at, chunk_size);
        image_ += "\x1b\\";
    }
    append_image(out, geometry_, area_.row, area_.column, image_);
}

void KittyRenderer::clean_up(std::string& out) {
    constexpr std::string_view delete_ours = "\x1b_Ga=d,d=A,q=2\x1b\\";  // with their data
    out += geometry_.through_tmux ? through_tmux(delete_ours) : std::string(delete_ours);
}
