// SPDX-License-Identifier: GPL-2.0-or-later
// A Win32 window's pixels: a 32-bit DIB section the size of its client area, which the
// processor's drawing writes into and GDI copies to the window rectangle by rectangle.
#pragma once

#include <windows.h>

#include <stdexcept>

#include "host/drawing/window_pixels.h"

// A window that could not be made or drawn; what() is the user's line.
class WindowError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class DibPixels final : public WindowPixels {
  public:
    explicit DibPixels(HWND window) : window_(window) {}
    ~DibPixels() override;
    DibPixels(const DibPixels&) = delete;
    DibPixels& operator=(const DibPixels&) = delete;

    PixelRows pixels() override;
    void send(std::span<const Rect> areas) override;
    Capture read_back() override;
    std::string name() const override { return "GDI (a DIB section)"; }

  private:
    void release();

    HWND window_;
    HDC memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    void* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};
