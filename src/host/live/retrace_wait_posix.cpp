// SPDX-License-Identifier: GPL-2.0-or-later
// The wait for the next retrace on POSIX: the steady clock's sleep, which ends on time to well
// within a millisecond.
#include <thread>

#include "host/live/retrace_clock.h"

RetraceClock::TimePoint RetraceClock::wait_for_next() {
    const TimePoint deadline = next_deadline(Clock::now());
    std::this_thread::sleep_until(deadline);
    return deadline;
}
