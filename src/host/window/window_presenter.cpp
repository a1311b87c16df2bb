// Pacing, the picture hand-over and the keyboard queue.
#include "host/window/window_presenter.h"

#include <algorithm>

namespace {

constexpr std::uint8_t escape_make_code = 1;

}  // namespace

std::uint64_t RetraceTimes::within(RetraceClock::Clock::duration span) const {
    if (begun.empty()) {
        return 0;
    }
    const auto end = begun.front() + span;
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

WindowPresenter::WindowPresenter(PictureMailbox& mailbox, std::optional<FrameLimit> limit,
                                 RetraceClock::TimePoint origin)
    : mailbox_(mailbox), limit_(limit), clock_(origin) {
    times_.begun.reserve(1 << 14);
}

void WindowPresenter::retrace(const Picture& picture, Keyboard& keyboard) {
    mailbox_.publish(picture);
    clock_.wait_for_next();
    if (times_.begun.size() < RetraceTimes::kept) {
        times_.begun.push_back(RetraceClock::Clock::now());
    }

    std::vector<std::uint8_t> typed;
    bool leaving = false;
    {
        const std::lock_guard lock(mutex_);
        if (aborting_) {
            throw Interrupted();
        }
        typed.swap(typed_);
        leaving = leaving_;
    }
    for (const std::uint8_t scan_code : typed) {
        keyboard.send(scan_code);
    }
    // Sent at every retrace, so that Esc is what the next sample reads, whatever came before.
    if (leaving) {
        keyboard.send(escape_make_code);
    }
    if (limit_) {
        limit_->at_retrace(picture, keyboard);
    }
}

void WindowPresenter::video_mode_changed(std::uint8_t mode) {
    if (mode != video_mode_text) {
        return;
    }
    mailbox_.close();
    std::unique_lock lock(mutex_);
    closed_.wait(lock, [this] { return window_closed_ || aborting_; });
    if (aborting_) {
        throw Interrupted();
    }
}

void WindowPresenter::type(std::span<const std::uint8_t> scan_codes) {
    const std::lock_guard lock(mutex_);
    if (!leaving_) {
        typed_.insert(typed_.end(), scan_codes.begin(), scan_codes.end());
    }
}

void WindowPresenter::request_leave() {
    const std::lock_guard lock(mutex_);
    leaving_ = true;
    typed_.clear();
}

void WindowPresenter::request_abort() {
    {
        const std::lock_guard lock(mutex_);
        aborting_ = true;
    }
    closed_.notify_all();
}

void WindowPresenter::window_closed() {
    {
        const std::lock_guard lock(mutex_);
        window_closed_ = true;
    }
    closed_.notify_all();
}
