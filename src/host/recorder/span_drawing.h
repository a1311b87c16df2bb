// SPDX-License-Identifier: GPL-2.0-or-later
// Frames at a rate drawn whole for a recording, as 0xFFRRGGBB words row after row: sharp, each
// device pixel the colour of the picture pixel it shows over the frame's span
// (motion::span_colour), or with the CRT look over the span's light, one pass of the look over
// the blended light (crt::compute_source_light from a motion::SpanLight).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/png/square_pixels.h"
#include "host/recorder/frame_rate.h"
#include "platform/platform.h"

// The frame's 320 x 200 sharp colours, exactly motion::span_colour's, as 0xFFRRGGBB words: a
// pixel of one colour through the span is that colour without any sum.
void span_colours(const SpanFrame& frame, std::span<std::uint32_t, frame_buffer_size> out);

class SpanDrawing {
  public:
    // Sharp, each pixel a block of scale_x x scale_y (video).
    static SpanDrawing blocks(unsigned scale_x, unsigned scale_y);
    // Sharp, at 4:3 with square pixels as PNG and GIF make them (a scale of 0: 320 x 200).
    static SpanDrawing square(SquarePixels size);
    // The CRT look at width x height device pixels.
    static SpanDrawing crt(unsigned width, unsigned height);

    SpanDrawing(SpanDrawing&&) noexcept;
    SpanDrawing& operator=(SpanDrawing&&) noexcept;
    ~SpanDrawing();
    // A copy draws on a thread of its own; the CRT look's tables are shared.
    SpanDrawing(const SpanDrawing& other);

    unsigned width() const { return width_; }
    unsigned height() const { return height_; }
    // The frame drawn, valid until the next call.
    std::span<const std::uint32_t> draw(const SpanFrame& frame);

  private:
    struct CrtTables;
    struct Light;
    SpanDrawing(unsigned width, unsigned height);
    void draw_sharp(const SpanFrame& frame);
    void draw_crt(const SpanFrame& frame);

    unsigned width_ = 0;
    unsigned height_ = 0;
    std::vector<std::uint16_t> source_columns_;  // sharp: the picture column of each device one
    std::vector<std::uint16_t> source_rows_;
    std::shared_ptr<const CrtTables> crt_;
    std::unique_ptr<Light> light_;  // what a frame is drawn from, kept between frames
    std::vector<std::uint32_t> words_;
};
