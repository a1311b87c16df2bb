// SPDX-License-Identifier: GPL-2.0-or-later
// A window's own pixels, for the processor's path to draw into directly, whoever made the
// window: the desktop window gives memory shared with the X server or SDL's window surface
// (src/host/window/desktop_pixels.h), the tests and benchmarks memory of their own. Only the
// rectangles drawn are sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/drawing/geometry.h"

// What the window shows, 0xAARRGGBB a pixel, row by row.
struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Where to draw: `width` x `height` 32-bit 0x..RRGGBB pixels, rows `pitch` bytes apart.
struct PixelRows {
    void* pixels = nullptr;
    std::size_t pitch = 0;
    int width = 0;
    int height = 0;
    // False when the pixels are new (the first time, or the window's size changed): nothing
    // in them is the last picture, so all of it is to be drawn.
    bool kept = false;
};

class WindowPixels {
  public:
    virtual ~WindowPixels() = default;

    // The pixels, the size of the window's drawable area now; waits, if it must, until the
    // display has taken the rectangles sent last. Throws WindowError.
    virtual PixelRows pixels() = 0;
    // Shows the rectangles of the pixels (drawn since the last call) in the window.
    virtual void send(std::span<const Rect> areas) = 0;
    // What the window shows now, once everything sent has been taken.
    virtual Capture read_back() = 0;
    // How the pixels reach the window, for the benchmark's label.
    virtual std::string name() const = 0;
};
