// SPDX-License-Identifier: GPL-2.0-or-later
// When the mouse pointer is hidden over the picture: after it has stood still there for a
// moment, so that it does not sit on the stars; any movement shows it again.
#pragma once

#include <chrono>

class IdlePointer {
  public:
    using Clock = std::chrono::steady_clock;
    // As long as a pointer left resting over the picture stays in sight.
    static constexpr Clock::duration still_for = std::chrono::milliseconds(1500);

    // The pointer moved (or came in) to a place over the picture or not.
    void moved(Clock::time_point now, bool over_picture) {
        last_moved_ = now;
        over_picture_ = over_picture;
    }
    // The pointer left the window.
    void left() { over_picture_ = false; }

    bool hidden(Clock::time_point now) const {
        return over_picture_ && now - last_moved_ >= still_for;
    }

  private:
    Clock::time_point last_moved_{};
    bool over_picture_ = false;
};
