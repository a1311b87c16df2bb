// SPDX-License-Identifier: GPL-2.0-or-later
// The VGA's vertical retrace (see vga_timing.h) as deadlines on the steady clock. Deadlines are
// absolute, so no error builds up over a long run.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/emulated/vga_timing.h"

// A count of retrace periods, each exactly as long as the VGA makes it.
using RetracePeriods = std::chrono::duration<std::int64_t, RetracePeriod>;

class RetraceClock {
  public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    // Falling further behind than this (a dragged window, a suspended laptop) starts a new
    // timeline from now instead of racing through the missed frames.
    static constexpr Clock::duration max_lag = std::chrono::milliseconds(250);

    explicit RetraceClock(TimePoint origin) : origin_(origin) {}

    // When the next retrace begins, given the time now; the first call gives origin + 1 period.
    TimePoint next_deadline(TimePoint now);

    // Sleeps (never spins) until the next retrace; returns its deadline.
    TimePoint wait_for_next();

    // A new timeline from `now` (after a pause): the next retrace is one period later.
    void restart(TimePoint now) {
        origin_ = now;
        periods_ = 0;
    }

    std::uint64_t resynchronisations() const { return resynchronisations_; }

  private:
    TimePoint origin_;
    std::int64_t periods_ = 0;
    std::uint64_t resynchronisations_ = 0;
};
