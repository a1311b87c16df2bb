// Retrace pacing and the hand-over between the intro's thread and the display loop.
#include "host/terminal/terminal_presenter.h"

#include <unistd.h>

#include <algorithm>

namespace {

// Paces the intro's thread to the retrace and passes keys, pictures and the switch to text mode
// between it and the display loop. At each retrace the thread takes the keys queued by type, sends
// them to the keyboard, publishes the picture and wakes the loop through wake_fd_. A switch to
// text mode blocks it until terminal_restored or stop is called. mutex_ guards the queue and the
// flags; after stop, the thread leaves by a thrown RunStopped.
constexpr std::uint8_t escape_make = 1;
constexpr std::size_t typed_limit = 16;  // what a PC's keyboard buffer holds

}  // namespace

TerminalPresenter::TerminalPresenter(PictureMailbox& mailbox, int wake_fd,
                                     std::optional<FrameLimit> limit)
    : mailbox_(mailbox), wake_fd_(wake_fd), limit_(limit), clock_(RetraceClock::Clock::now()) {}

std::vector<std::uint8_t> TerminalPresenter::delivery_order(std::vector<std::uint8_t> typed) {
    // Escape goes last and only once, the other keys keeping their order: 2, 1, 3, 1 becomes 2, 3,
    // 1.
    const auto escape = std::stable_partition(
        typed.begin(), typed.end(), [](std::uint8_t code) { return code != escape_make; });
    if (escape != typed.end()) {
        typed.erase(escape + 1, typed.end());
    }
    return typed;
}

void TerminalPresenter::retrace(const Picture& picture, Keyboard& keyboard) {
    clock_.wait_for_next();
    std::vector<std::uint8_t> typed;
    {
        const std::lock_guard lock(mutex_);
        if (stopped_) {
            throw RunStopped{};
        }
        // Swapped out under the lock, so that the keys are sent without holding it.
        typed.swap(typed_);
    }
    for (const std::uint8_t code : delivery_order(std::move(typed))) {
        keyboard.send(code);
    }
    if (limit_) {
        limit_->at_retrace(picture, keyboard);
    }
    mailbox_.publish(picture);
    wake();
}

void TerminalPresenter::video_mode_changed(std::uint8_t mode) {
    if (mode != video_mode_text) {
        return;
    }
    std::unique_lock lock(mutex_);
    text_mode_ = true;
    wake();
    // Waiting releases the mutex, without which text_mode_requested and terminal_restored could
    // not get in.
    released_.wait(lock, [this] { return restored_ || stopped_; });
    if (stopped_) {
        throw RunStopped{};
    }
}

void TerminalPresenter::type(const std::vector<std::uint8_t>& scan_codes) {
    const std::lock_guard lock(mutex_);
    for (const std::uint8_t code : scan_codes) {
        // Escape is queued even when the limit is reached; other keys are then dropped.
        if (typed_.size() < typed_limit || code == escape_make) {
            typed_.push_back(code);
        }
    }
}

bool TerminalPresenter::text_mode_requested() const {
    const std::lock_guard lock(mutex_);
    return text_mode_;
}

void TerminalPresenter::terminal_restored() {
    {
        const std::lock_guard lock(mutex_);
        restored_ = true;
    }
    released_.notify_all();
}

void TerminalPresenter::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    released_.notify_all();
}

void TerminalPresenter::wake() const {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wake_fd_, &byte, 1);  // full: already awake
}
