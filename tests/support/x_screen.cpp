// SPDX-License-Identifier: GPL-2.0-or-later
// XGetImage of the root window, which holds what every client drew there.
#include "support/x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test_support {

// Copies a rectangle of the root window over a connection opened for this one call. If the display
// cannot be opened or the image cannot be had, the result keeps its zero size and empty pixels.
Screen read_screen(const std::string& display_name, int width, int height) {
    Screen screen;
    ::Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) {
        return screen;
    }
    XImage* image =
        XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image != nullptr) {
        screen.width = width;
        screen.height = height;
        screen.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Keeps the low 24 bits, so bits above the colour cannot upset comparisons with
                // 0xRRGGBB values.
                screen.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) &
                                        0xFFFFFFu);
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return screen;
}

}  // namespace test_support
