// SPDX-License-Identifier: GPL-2.0-or-later
// Pacing in the browser: the page's timers wake the intro, the retrace clock decides when.
#include "host/web/web_presenter.h"

#include <chrono>
#include <cstddef>
#include <span>

#include "host/shown_retrace.h"
#include "host/web/page.h"
#include "host/web/span_picture.h"

namespace {

// How often a held run asks the page whether it may go on.
constexpr unsigned hold_poll_ms = 20;

}  // namespace

WebPresenter::WebPresenter(const WebSettings& settings)
    : settings_(settings), next_start_(RetraceClock::Clock::now()), clock_(next_start_) {
    if (settings_.loop_frames) {
        limit_.emplace(*settings_.loop_frames);
    }
}

void WebPresenter::retrace(const Picture& picture, Keyboard& keyboard) {
    shown_retrace(
        picture, keyboard, limit_,
        [&] {
            rgba_.convert(picture);
            // The page's animation frames are timed by performance.now(), which is this clock.
            page_span_picture().keep(
                picture,
                std::chrono::duration<double, std::milli>(next_start_.time_since_epoch()).count());
            page_show_picture(picture.number, picture.pixels.data(), picture.dac.data(),
                              rgba_.bytes().data());
        },
        [&] { wait_for_retrace(picture.number); }, [&] { return take_typed(); });
}

void WebPresenter::wait_for_retrace(std::uint64_t number) {
    const bool before_still = settings_.still_picture && number <= *settings_.still_picture;
    if (settings_.paced && !before_still) {
        const RetraceClock::TimePoint deadline = clock_.next_deadline(RetraceClock::Clock::now());
        const auto left = deadline - RetraceClock::Clock::now();
        // Rounded up: a timer that fires early would take the keys before the retrace's sample.
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        // A zero sleep still yields, so a slow device keeps its page responsive.
        page_sleep(milliseconds > 0 ? static_cast<unsigned>(milliseconds) : 0U);
        next_start_ = deadline;
    }
    if (settings_.hold_picture == number || settings_.still_picture == number) {
        while (page_holding()) {
            page_sleep(hold_poll_ms);
        }
        next_start_ = RetraceClock::Clock::now();
        clock_ = RetraceClock(next_start_);  // go on from here, not catch up
    }
}

std::span<const std::uint8_t> WebPresenter::take_typed() {
    // In the order they came; more than a frame could hold from a hand at the keys wait for the
    // next retrace.
    std::size_t count = 0;
    while (count < typed_.size()) {
        const int code = page_take_scan_code();
        if (code < 0) {
            break;
        }
        typed_[count++] = static_cast<std::uint8_t>(code);
    }
    return std::span(typed_.data(), count);
}

void WebPresenter::video_mode_changed(std::uint8_t mode) {
    page_video_mode(mode);
}
