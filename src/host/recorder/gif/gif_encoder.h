// SPDX-License-Identifier: GPL-2.0-or-later
// The parts of a GIF file the GIF sink writes, in order, into memory: giflib's encoder on Linux
// (gif_encoder_giflib.cpp), our own on Windows (gif_encoder_lzw.cpp), which Debian builds no
// giflib for; both give the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/emulated/dac_colours.h"

using GifColours = std::array<Rgb, dac_entries>;

class GifEncoder {
  public:
    GifEncoder();
    ~GifEncoder();
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;

    // "GIF89a", the screen of `width` x `height` with its colour table, and the extension that
    // loops it forever.
    void begin(unsigned width, unsigned height, const GifColours& colours);
    // A graphics control block: the frame painted over the last (no disposal), its delay 0 (to
    // be patched at delay_offset()), and the transparent index, or -1 for none.
    void control(int transparent);
    // The frame's rectangle and its pixels, with a local colour table when `local` is given.
    void image(unsigned left, unsigned top, unsigned width, unsigned height,
               const GifColours* local, std::span<const std::uint8_t> pixels);
    // The trailer; the file is complete.
    void end();

    // Where the delay of the last control block is in bytes(), low byte first.
    std::size_t delay_offset() const { return delay_offset_; }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

  private:
    struct Library;  // what the encoder keeps between the parts
    std::unique_ptr<Library> library_;
    std::vector<std::uint8_t> bytes_;
    std::size_t delay_offset_ = 0;
};
