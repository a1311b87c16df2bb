// SPDX-License-Identifier: GPL-2.0-or-later
// Pacing, the picture hand-over, the key queue and the ways of leaving.
#include "host/live/live_presenter.h"

#include <algorithm>
#include <utility>

#include "host/run_stopped.h"
#include "host/shown_retrace.h"

// Two threads meet here. The intro's thread gives shown_retrace three steps: publish the picture,
// wait for the deadline and out any pause, and collect what was typed. The display's thread
// meanwhile queues scan codes and sets flags. mutex_ guards the queue and the flags,
// timeline_mutex_ only the timeline. Leaving turns the queue into a lone Esc at each collection,
// while aborting surfaces as RunStopped thrown on the intro's thread.
std::uint64_t RetraceTimes::within(RetraceClock::Clock::duration span) const {
    if (begun.empty()) {
        return 0;
    }
    const auto end = begun.front() + span;
    // The end is exclusive: with retraces at 0, 14 and 28 ms, a span of 28 ms counts 2. The binary
    // search relies on the times having been appended in rising order.
    return static_cast<std::uint64_t>(std::lower_bound(begun.begin(), begun.end(), end) -
                                      begun.begin());
}

RetraceClock::Clock::duration RetraceTimes::largest_gap() const {
    RetraceClock::Clock::duration gap{};
    for (std::size_t i = 1; i < begun.size(); ++i) {
        gap = std::max(gap, begun[i] - begun[i - 1]);
    }
    return gap;
}

LivePresenter::LivePresenter(PictureMailbox& mailbox, std::optional<FrameLimit> limit,
                             RetraceClock::TimePoint origin, std::function<void()> wake)
    : mailbox_(mailbox),
      limit_(limit),
      clock_(origin),
      wake_(std::move(wake)),
      next_on_screen_(origin) {
    times_.begun.reserve(1 << 14);
}

void LivePresenter::retrace(const Picture& picture, Keyboard& keyboard) {
    shown_retrace(
        picture, keyboard, limit_,
        [&] {
            {
                // Set before the picture is published, so a display that finds the picture also
                // finds a timeline that has reached it.
                const std::lock_guard lock(timeline_mutex_);
                timeline_ = {picture.number, next_on_screen_};
            }
            mailbox_.publish(picture);
            if (wake_for_pictures_.load(std::memory_order_relaxed)) {
                wake_display();
            }
        },
        [&] {
            next_on_screen_ = clock_.wait_for_next();
            wait_while_paused();
            if (times_.begun.size() < RetraceTimes::kept) {
                times_.begun.push_back(RetraceClock::Clock::now());
            }
        },
        [&] { return take_typed(); });
}

std::vector<std::uint8_t> LivePresenter::take_typed() {
    std::vector<std::uint8_t> typed;
    const std::lock_guard lock(mutex_);
    // Tested before the leave flag, so an abort still ends a run that is already leaving.
    if (aborting_) {
        throw RunStopped();
    }
    typed.swap(typed_);
    // Pressed at every retrace, so that Esc is what the next sample reads, whatever came before.
    if (leaving_) {
        typed.push_back(scan_code_escape);
    }
    return typed;
}

void LivePresenter::wait_while_paused() {
    std::unique_lock lock(mutex_);
    if (!paused_) {
        return;
    }
    unpaused_.wait(lock, [this] { return !paused_ || leaving_ || aborting_; });
    // A stop request ends the wait without clearing this flag, so it is cleared here for either
    // case.
    paused_ = false;
    lock.unlock();
    // A pause of 200 ms is below the clock's max_lag, so without the restart its overdue deadlines
    // would be handed out back to back until it caught up.
    next_on_screen_ = RetraceClock::Clock::now();
    clock_.restart(next_on_screen_);
}

IntroTimeline LivePresenter::timeline() const {
    const std::lock_guard lock(timeline_mutex_);
    return timeline_;
}

void LivePresenter::video_mode_changed(std::uint8_t mode) {
    if (mode != video_mode_text) {
        return;
    }
    // Closing the mailbox is what makes wants_screen_back() true, so it must come before the wait
    // below, which the display ends through hand_back() or request_abort().
    mailbox_.close();
    wake_display();
    std::unique_lock lock(mutex_);
    handed_back_.wait(lock, [this] { return screen_handed_back_ || aborting_; });
    if (aborting_) {
        throw RunStopped();
    }
}

void LivePresenter::intro_ended() {
    mailbox_.close();
    wake_display();
}

void LivePresenter::wake_display() const {
    if (wake_) {
        wake_();
    }
}

void LivePresenter::type(std::span<const std::uint8_t> scan_codes) {
    bool resumed = false;
    {
        const std::lock_guard lock(mutex_);
        if (leaving_) {
            return;
        }
        typed_.insert(typed_.end(), scan_codes.begin(), scan_codes.end());
        // A make code, not a release (bit 7) nor the E0 and E1 prefixes.
        const bool pressed = std::any_of(scan_codes.begin(), scan_codes.end(),
                                         [](std::uint8_t code) { return code < 0x80; });
        // Releases are queued but leave the pause standing; the key that ends it is already in the
        // queue when the intro resumes.
        if (paused_ && pressed) {
            paused_ = false;
            resumed = true;
        }
    }
    if (resumed) {
        unpaused_.notify_all();
    }
}

void LivePresenter::pause() {
    const std::lock_guard lock(mutex_);
    if (!leaving_) {
        paused_ = true;
    }
}

bool LivePresenter::paused() const {
    const std::lock_guard lock(mutex_);
    return paused_;
}

void LivePresenter::request_leave() {
    {
        const std::lock_guard lock(mutex_);
        leaving_ = true;
        typed_.clear();
    }
    unpaused_.notify_all();
}

void LivePresenter::request_abort() {
    {
        const std::lock_guard lock(mutex_);
        aborting_ = true;
    }
    handed_back_.notify_all();
    unpaused_.notify_all();
}

bool LivePresenter::count_stop_requests(int requests) {
    // The count is a running total, not an increment: 1 leaves, 2 or more aborts, even if the
    // count jumps straight from 0 to 2.
    if (requests >= 2) {
        request_abort();
        return true;
    }
    if (requests == 1) {
        request_leave();  // again at every count: nothing is typed once leaving
    }
    return false;
}

void LivePresenter::hand_back() {
    {
        const std::lock_guard lock(mutex_);
        // The flag stays set, so a hand-back that comes before the intro starts waiting is not
        // lost.
        screen_handed_back_ = true;
    }
    handed_back_.notify_all();
}
