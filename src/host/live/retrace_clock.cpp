// SPDX-License-Identifier: GPL-2.0-or-later
// Absolute retrace deadlines with resynchronisation after a stall.
#include "host/live/retrace_clock.h"

RetraceClock::TimePoint RetraceClock::next_deadline(TimePoint now) {
    ++periods_;
    TimePoint deadline =
        origin_ + std::chrono::duration_cast<Clock::duration>(RetracePeriods(periods_));
    if (now - deadline > max_lag) {
        origin_ = now;
        periods_ = 0;
        ++resynchronisations_;
        deadline = now;
    }
    return deadline;
}
