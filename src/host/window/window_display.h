// SPDX-License-Identifier: GPL-2.0-or-later
// The window as a live display: desktop events in (keys to the intro, the window's own keys,
// closes), the newest picture out, and the window closed to hand the screen back.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/live/live_display.h"
#include "host/options.h"
#include "host/window/desktop_window.h"
#include "host/window/keys.h"

class WindowDisplay final : public LiveDisplay {
  public:
    // Opens the window (throws WindowError); SDL's video subsystem must be running.
    explicit WindowDisplay(const Options& options);

    UserRequests take_events(const Waiting& waiting, KeyQueue& keys) override;
    bool show(const StoredPicture& picture) override;
    std::optional<RetraceClock::TimePoint> next_refresh() override;
    bool show_refresh(const RecentPictures& recent) override;
    void hand_back() override;  // closes the window

    // Until the hand-back.
    DesktopWindow& window() { return *window_; }
    // SDL's name for what drew the window, and the time spent converting and uploading pictures;
    // kept after the hand-back.
    std::string renderer_name() const { return window_ ? window_->renderer_name() : renderer_; }
    std::chrono::steady_clock::duration upload_time() const {
        return window_ ? window_->upload_time() : upload_time_;
    }

  private:
    // False when the event ends this wait (the Pause key, so that the keys after it find the
    // intro paused).
    bool handle(const SDL_Event& event, UserRequests& requests, KeyQueue& keys);
    void end_if_the_compositor_went_away() const;
    void save_screenshot_of_screen();

    std::unique_ptr<DesktopWindow> window_;
    // What the window shows: the mailbox keeps it until the next picture is taken.
    const StoredPicture* on_screen_ = nullptr;
    KeyRouter router_;
    std::vector<std::uint8_t> typed_;
    std::string renderer_;
    std::chrono::steady_clock::duration upload_time_{};
};
