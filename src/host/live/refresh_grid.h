// SPDX-License-Identifier: GPL-2.0-or-later
// A display's refreshes on the steady clock: one period from its rate, and a phase that follows
// the refreshes it reports (a present that returned at vsync), so every span is one refresh long
// however late each report comes.
#pragma once

#include <chrono>

class RefreshGrid {
  public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;
    using Duration = std::chrono::duration<double, std::nano>;

    // Refreshes of `hz` a second, one of them beginning at `phase`.
    RefreshGrid(double hz, TimePoint phase) : period_(1e9 / hz), phase_(phase) {}

    double hz() const { return 1e9 / period_.count(); }
    Duration period() const { return period_; }

    // The last refresh to begin at or before `time`.
    TimePoint last_at_or_before(TimePoint time) const;
    // The first refresh to begin after `time`.
    TimePoint next_after(TimePoint time) const;

    // A refresh the display saw begin at `time`: the grid leans a sixteenth of the way towards
    // it, so a report's jitter hardly moves it; three reports in a row more than a quarter
    // refresh off (a new mode, a clock that jumped) move it onto the last, one alone nothing.
    void observed(TimePoint time);

    // A refresh begins at `time`, as the display worked out.
    void set_phase(TimePoint time) { phase_ = time; }

  private:
    TimePoint boundary(double refresh) const;

    static constexpr double lean = 16;
    static constexpr int far_reports_to_move = 3;

    Duration period_;
    TimePoint phase_;
    int far_reports_ = 0;
};
