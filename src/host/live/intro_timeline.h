// SPDX-License-Identifier: GPL-2.0-or-later
// The intro's clock on the steady clock: counted in retrace periods, picture n on the VGA
// screen during [n, n + 1), tied to the steady clock where a picture went on screen.
#pragma once

#include <chrono>
#include <cstdint>

#include "host/live/retrace_clock.h"

struct IntroTimeline {
    // Picture `number` went on screen at `at`, and those after it follow a period apart (until
    // a pause or a resynchronisation gives a new timeline). Number 0: no picture yet.
    std::uint64_t number = 0;
    RetraceClock::TimePoint at{};

    // The intro's clock at `time`, in retrace periods.
    double periods_at(RetraceClock::TimePoint time) const {
        using Periods = std::chrono::duration<double, RetracePeriod>;
        return static_cast<double>(number) + std::chrono::duration_cast<Periods>(time - at).count();
    }
};
