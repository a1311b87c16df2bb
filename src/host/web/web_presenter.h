// SPDX-License-Identifier: GPL-2.0-or-later
// The browser presenter: each retrace hands the picture to the page (and keeps it, with its time,
// for smooth motion), gives the browser its turn until the retrace's absolute deadline when
// paced, then takes the keys the page queued.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "host/key_delivery.h"
#include "host/live/retrace_clock.h"
#include "host/web/rgba_picture.h"
#include "platform/emulated/presenter.h"

struct WebSettings {
    bool paced = true;                          // false: as fast as possible (tests under node)
    std::optional<std::uint64_t> loop_frames;   // Esc pressed at this picture, as --frames does
    std::optional<std::uint64_t> hold_picture;  // stays at this picture while the page holds it
    // The pictures up to this one come at once, and the run stays at it while the page holds
    // it: a still picture to start from (for those who asked for reduced motion).
    std::optional<std::uint64_t> still_picture;
};

class WebPresenter final : public Presenter {
  public:
    explicit WebPresenter(const WebSettings& settings);

    void retrace(const Picture& picture, Keyboard& keyboard) override;
    void video_mode_changed(std::uint8_t mode) override;

  private:
    // The deadline (when paced), then as long as the page holds the picture numbered `number`.
    void wait_for_retrace(std::uint64_t number);
    std::span<const std::uint8_t> take_typed();

    WebSettings settings_;
    std::optional<FrameLimit> limit_;
    // When the next picture comes on the VGA screen, on the clock the page's animation frames
    // are timed by: the last retrace's deadline, or the moment a hold ended (the clock's origin).
    RetraceClock::TimePoint next_start_;
    RetraceClock clock_;
    RgbaPicture rgba_;
    // The most scan codes taken from the page at one retrace.
    std::array<std::uint8_t, 64> typed_{};
};
