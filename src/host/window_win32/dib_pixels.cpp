// SPDX-License-Identifier: GPL-2.0-or-later
// The DIB section, made again whenever the client area's size changes.
#include "host/window_win32/dib_pixels.h"

#include <algorithm>
#include <cstring>

DibPixels::~DibPixels() {
    release();
}

void DibPixels::release() {
    if (memory_ != nullptr) {
        SelectObject(memory_, previous_);
        DeleteDC(memory_);
        memory_ = nullptr;
    }
    if (bitmap_ != nullptr) {
        DeleteObject(bitmap_);
        bitmap_ = nullptr;
    }
    bits_ = nullptr;
}

PixelRows DibPixels::pixels() {
    RECT client{};
    GetClientRect(window_, &client);
    const int width = std::max(1, static_cast<int>(client.right - client.left));
    const int height = std::max(1, static_cast<int>(client.bottom - client.top));
    bool kept = true;
    if (bits_ == nullptr || width != width_ || height != height_) {
        release();
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top row first, as the drawing writes them
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        const HDC screen = GetDC(window_);
        memory_ = CreateCompatibleDC(screen);
        bitmap_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        ReleaseDC(window_, screen);
        if (memory_ == nullptr || bitmap_ == nullptr || bits_ == nullptr) {
            release();
            throw WindowError("cannot make the window's pixels (" + std::to_string(width) + " x " +
                              std::to_string(height) + ")");
        }
        previous_ = SelectObject(memory_, bitmap_);
        width_ = width;
        height_ = height;
        kept = false;
    }
    return {bits_, static_cast<std::size_t>(width_) * 4, width_, height_, kept};
}

void DibPixels::send(std::span<const Rect> areas) {
    if (memory_ == nullptr) {
        return;
    }
    const HDC window = GetDC(window_);
    for (const Rect& area : areas) {
        BitBlt(window, area.x, area.y, area.w, area.h, memory_, area.x, area.y, SRCCOPY);
    }
    ReleaseDC(window_, window);
    GdiFlush();
}

Capture DibPixels::read_back() {
    Capture capture{width_, height_, {}};
    if (bits_ != nullptr) {
        capture.pixels.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
        std::memcpy(capture.pixels.data(), bits_, capture.pixels.size() * 4);
        for (std::uint32_t& pixel : capture.pixels) {
            pixel |= 0xFF000000U;
        }
    }
    return capture;
}
