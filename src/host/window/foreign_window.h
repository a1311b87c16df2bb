// SPDX-License-Identifier: GPL-2.0-or-later
// A window another program made (XScreenSaver's, or its settings' preview) as a live display:
// drawn into as the desktop window's processor path draws, its size followed, and nothing of a
// window of our own (no title, no fullscreen, no keys).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/drawing/geometry.h"
#include "host/drawing/picture_drawing.h"
#include "host/live/live_display.h"
#include "host/options.h"

// Where the window is: the display to connect to and the window's id there, 0 for the root
// window of its default screen.
struct ForeignWindowPlace {
    std::string display_name;
    std::uint32_t window = 0;
};

class ForeignWindowDisplay final : public LiveDisplay {
  public:
    // Connects to the display, watches the window and makes its pixels. Throws WindowError when
    // there is no such window or it cannot be drawn in.
    ForeignWindowDisplay(const Options& options, const ForeignWindowPlace& place);
    ForeignWindowDisplay(const ForeignWindowDisplay&) = delete;
    ForeignWindowDisplay& operator=(const ForeignWindowDisplay&) = delete;
    ~ForeignWindowDisplay() override;

    UserRequests take_events(const Waiting& waiting, KeyQueue& keys) override;
    bool show(const StoredPicture& picture) override;
    void hand_back() override;  // lets go of the window, leaving it as the last picture left it
    // A screensaver is ended with a signal, and its window taken back at once.
    bool stop_ends_the_show() const override { return true; }

    WindowSize size() const { return size_; }

  private:
    Layout layout() const;

    // A connection of our own for the window's events (Xlib's names stay in the .cpp).
    struct Events;

    Options options_;
    std::unique_ptr<Events> events_;
    std::uint32_t window_ = 0;
    WindowSize size_;
    std::unique_ptr<PictureDrawing> drawing_;
    bool drawn_ = false;
};

// Where the options ask to draw: --window-id's window, or with --root the one
// XSCREENSAVER_WINDOW names, else the root window, on DISPLAY's display. Throws WindowError
// when there is no display or the variable is no window's id.
ForeignWindowPlace foreign_window_place(const Options& options);
