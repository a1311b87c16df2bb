// SPDX-License-Identifier: GPL-2.0-or-later
// Pixels in memory in place of a window's, for the processor's drawing: they keep what was
// drawn and note the rectangles sent, for the tests and benchmarks that look at the drawing
// without a display (they link the drawing, whose interface this implements).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/drawing/geometry.h"
#include "host/drawing/window_pixels.h"

namespace test_support {

class MemoryPixels final : public WindowPixels {
  public:
    // `sent` holds the rectangles of the last send.
    MemoryPixels(int width, int height, std::vector<Rect>& sent)
        : width_(width),
          height_(height),
          words_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)),
          sent_(sent) {}

    PixelRows pixels() override {
        const PixelRows rows{words_.data(), static_cast<std::size_t>(width_) * 4, width_, height_,
                             kept_};
        kept_ = true;
        return rows;
    }
    void send(std::span<const Rect> areas) override { sent_.assign(areas.begin(), areas.end()); }
    Capture read_back() override {
        Capture capture{width_, height_, words_};
        for (std::uint32_t& word : capture.pixels) {
            word |= 0xFF000000U;  // opaque, as a window reads back
        }
        return capture;
    }
    std::string name() const override { return "memory"; }

  private:
    int width_;
    int height_;
    std::vector<std::uint32_t> words_;
    bool kept_ = false;
    std::vector<Rect>& sent_;
};

}  // namespace test_support
