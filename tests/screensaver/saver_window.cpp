// SPDX-License-Identifier: GPL-2.0-or-later
// A window made by a process of its own, as XScreenSaver makes one for its screensavers: prints
// the window's id, then resizes it to each "WIDTH HEIGHT" line of standard input, answering
// "resized" once the server has done it; at the end of its input it destroys the window.
// Usage: saver_window WIDTH HEIGHT (on DISPLAY)
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: saver_window WIDTH HEIGHT\n", stderr);
        return 2;
    }
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("saver_window: cannot open the display\n", stderr);
        return 1;
    }
    const auto width = static_cast<unsigned>(std::atoi(argv[1]));
    const auto height = static_cast<unsigned>(std::atoi(argv[2]));
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                            BlackPixel(display, screen), BlackPixel(display, screen));
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("0x%lx\n", window);
    std::fflush(stdout);
    unsigned new_width = 0;
    unsigned new_height = 0;
    while (std::scanf("%u %u", &new_width, &new_height) == 2) {
        XResizeWindow(display, window, new_width, new_height);
        XSync(display, False);
        std::puts("resized");
        std::fflush(stdout);
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
