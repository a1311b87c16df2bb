// SPDX-License-Identifier: GPL-2.0-or-later
// XGetImage of the root window, which holds what every client drew there, or of one window.
#include "support/x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test_support {

namespace {

// Size and pixels are set together, only once an image was obtained; otherwise the result stays 0
// x 0 with no pixels.
Screen read_drawable(::Display* display, Window window, int width, int height) {
    Screen screen;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image != nullptr) {
        screen.width = width;
        screen.height = height;
        screen.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Keeps the low 24 bits, so a value of 0xFF102030 is stored as 0x102030 and
                // compares equal to a plain colour.
                screen.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) &
                                        0xFFFFFFu);
            }
        }
        // Frees the image and its data together; the pixels have been copied out by now.
        XDestroyImage(image);
    }
    return screen;
}

}  // namespace

// Each call opens a connection of its own and closes it again, so nothing is shared between two
// readings.
Screen read_screen(const std::string& display_name, int width, int height) {
    ::Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) {
        return {};
    }
    Screen screen = read_drawable(display, DefaultRootWindow(display), width, height);
    XCloseDisplay(display);
    return screen;
}

// The size is asked of the server first, so the caller needs only the id.
Screen read_window(const std::string& display_name, unsigned long window) {
    ::Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) {
        return {};
    }
    Screen screen;
    XWindowAttributes attributes{};
    // Zero means failure here. The screen then stays empty, and the connection is still closed
    // below.
    if (XGetWindowAttributes(display, window, &attributes) != 0) {
        screen = read_drawable(display, window, attributes.width, attributes.height);
    }
    XCloseDisplay(display);
    return screen;
}

}  // namespace test_support
