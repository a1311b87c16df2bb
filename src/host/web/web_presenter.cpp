// SPDX-License-Identifier: GPL-2.0-or-later
// Pacing in the browser: the page's timers wake the intro, the retrace clock decides when.
#include "host/web/web_presenter.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <span>

#include "host/web/page.h"

namespace {

// How often a held run asks the page whether it may go on.
constexpr unsigned hold_poll_ms = 20;
// The most scan codes taken from the page at one retrace.
constexpr std::size_t keys_per_retrace = 64;

}  // namespace

WebPresenter::WebPresenter(const WebSettings& settings)
    : settings_(settings), clock_(RetraceClock::Clock::now()) {
    if (settings_.loop_frames) {
        limit_.emplace(*settings_.loop_frames);
    }
}

void WebPresenter::wait_for_deadline() {
    const RetraceClock::TimePoint deadline = clock_.next_deadline(RetraceClock::Clock::now());
    const auto left = deadline - RetraceClock::Clock::now();
    // Rounded up: a timer that fires early would show the picture before its retrace.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // A zero sleep still yields, so a slow device keeps its page responsive.
    page_sleep(milliseconds > 0 ? static_cast<unsigned>(milliseconds) : 0U);
}

void WebPresenter::retrace(const Picture& picture, Keyboard& keyboard) {
    const bool before_still = settings_.still_picture && picture.number <= *settings_.still_picture;
    if (settings_.paced && !before_still) {
        wait_for_deadline();
    }
    rgba_.convert(picture);
    page_show_picture(picture.number, picture.pixels.data(), picture.dac.data(),
                      rgba_.bytes().data());
    // Keys typed while the intro waited, in the order they came; more than a frame could hold
    // from a hand at the keys wait for the next retrace.
    std::array<std::uint8_t, keys_per_retrace> typed{};
    std::size_t count = 0;
    while (count < typed.size()) {
        const int code = page_take_scan_code();
        if (code < 0) {
            break;
        }
        typed[count++] = static_cast<std::uint8_t>(code);
    }
    deliver_keys(picture, std::span(typed.data(), count), limit_, keyboard);
    if (settings_.hold_picture == picture.number || settings_.still_picture == picture.number) {
        while (page_holding()) {
            page_sleep(hold_poll_ms);
        }
        clock_ = RetraceClock(RetraceClock::Clock::now());  // go on from here, not catch up
    }
}

void WebPresenter::video_mode_changed(std::uint8_t mode) {
    page_video_mode(mode);
}
