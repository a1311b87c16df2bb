// SPDX-License-Identifier: GPL-2.0-or-later
// A live display that forwards to a real one and sees what went through it: every picture
// shown, right after it was shown, and every byte typed, for the tests and benchmarks that run a
// real window or terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "host/live/live_display.h"

namespace test_support {

class WatchedDisplay final : public LiveDisplay {
  public:
    explicit WatchedDisplay(LiveDisplay& real,
                            std::function<void(const StoredPicture&)> on_shown = {},
                            std::function<void()> on_refresh = {})
        : real_(real), on_shown_(std::move(on_shown)), on_refresh_(std::move(on_refresh)) {}

    UserRequests take_events(const Waiting& waiting, KeyQueue& keys) override {
        Typed typed(keys, typed_);
        return real_.take_events(waiting, typed);
    }
    bool show(const StoredPicture& picture) override {
        const bool shown = real_.show(picture);
        ++shown_;
        if (on_shown_) {
            on_shown_(picture);
        }
        return shown;
    }
    std::optional<RetraceClock::TimePoint> next_refresh() override { return real_.next_refresh(); }
    // `on_refresh` is called after each refresh drawn from a span's light.
    bool show_refresh(const RecentPictures& recent) override {
        const bool drawn = real_.show_refresh(recent);
        if (drawn) {
            ++refreshes_;
            if (on_refresh_) {
                on_refresh_();
            }
        }
        return drawn;
    }
    void hand_back() override { real_.hand_back(); }
    void suspend() override { real_.suspend(); }
    bool hang_up_ends_the_show() const override { return real_.hang_up_ends_the_show(); }

    // Every byte that went to the keyboard, and how many pictures were shown.
    const std::vector<std::uint8_t>& typed_bytes() const { return typed_; }
    std::uint64_t pictures_shown() const { return shown_; }
    std::uint64_t refreshes_shown() const { return refreshes_; }

  private:
    class Typed final : public KeyQueue {
      public:
        Typed(KeyQueue& keys, std::vector<std::uint8_t>& seen) : keys_(keys), seen_(seen) {}
        void type(std::span<const std::uint8_t> scan_codes) override {
            seen_.insert(seen_.end(), scan_codes.begin(), scan_codes.end());
            keys_.type(scan_codes);
        }

      private:
        KeyQueue& keys_;
        std::vector<std::uint8_t>& seen_;
    };

    LiveDisplay& real_;
    std::function<void(const StoredPicture&)> on_shown_;
    std::function<void()> on_refresh_;
    std::vector<std::uint8_t> typed_;
    std::uint64_t shown_ = 0;
    std::uint64_t refreshes_ = 0;
};

}  // namespace test_support
