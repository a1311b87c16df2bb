// SPDX-License-Identifier: GPL-2.0-or-later
// Refresh boundaries from a period and a phase.
#include "host/live/refresh_grid.h"

#include <cmath>

namespace {

RefreshGrid::TimePoint offset(RefreshGrid::TimePoint from, RefreshGrid::Duration by) {
    return from + std::chrono::duration_cast<RefreshGrid::Clock::duration>(by);
}

}  // namespace

RefreshGrid::TimePoint RefreshGrid::last_at_or_before(TimePoint time) const {
    const double refreshes = std::floor(Duration(time - phase_) / period_);
    TimePoint at = offset(phase_, period_ * refreshes);
    // Rounding to the clock's nanoseconds may put a boundary a tick after `time`.
    if (at > time) {
        at = offset(phase_, period_ * (refreshes - 1));
    }
    return at;
}

RefreshGrid::TimePoint RefreshGrid::next_after(TimePoint time) const {
    const TimePoint last = last_at_or_before(time);
    const double refreshes = std::round(Duration(last - phase_) / period_);
    return offset(phase_, period_ * (refreshes + 1));
}

void RefreshGrid::observed(TimePoint time) {
    const double refreshes = std::round(Duration(time - phase_) / period_);
    const TimePoint nearest = offset(phase_, period_ * refreshes);
    const Duration off = time - nearest;
    if (std::abs(off.count()) > period_.count() / 4) {
        phase_ = time;
    } else {
        phase_ = offset(nearest, off / 8);
    }
}
