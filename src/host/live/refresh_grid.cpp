// SPDX-License-Identifier: GPL-2.0-or-later
// Refresh boundaries from a period and a phase.
#include "host/live/refresh_grid.h"

#include <cmath>

namespace {

RefreshGrid::TimePoint offset(RefreshGrid::TimePoint from, RefreshGrid::Duration by) {
    return from + std::chrono::duration_cast<RefreshGrid::Clock::duration>(by);
}

}  // namespace

// Refresh k begins at boundary(k); both look-ups go through it, so that they agree to the tick.
RefreshGrid::TimePoint RefreshGrid::boundary(double refresh) const {
    return offset(phase_, period_ * refresh);
}

RefreshGrid::TimePoint RefreshGrid::last_at_or_before(TimePoint time) const {
    double refresh = std::floor(Duration(time - phase_) / period_);
    if (boundary(refresh + 1) <= time) {
        ++refresh;
    }
    while (boundary(refresh) > time) {
        --refresh;
    }
    return boundary(refresh);
}

RefreshGrid::TimePoint RefreshGrid::next_after(TimePoint time) const {
    const TimePoint last = last_at_or_before(time);
    const double refresh = std::round(Duration(last - phase_) / period_);
    return boundary(refresh + 1);
}

void RefreshGrid::observed(TimePoint time) {
    const double refreshes = std::round(Duration(time - phase_) / period_);
    const TimePoint nearest = boundary(refreshes);
    const Duration off = time - nearest;
    if (std::abs(off.count()) <= period_.count() / 4) {
        far_reports_ = 0;
        phase_ = offset(nearest, off / lean);
    } else if (++far_reports_ >= far_reports_to_move) {
        far_reports_ = 0;
        phase_ = time;
    }
}
