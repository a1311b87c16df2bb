// The VGA's vertical retrace in mode 13h: 25.175 MHz dot clock / (800 dots x 449 lines), that is
// 70.086 Hz or 14.268 ms a frame. Deadlines are absolute, so no error builds up over a long run.
#pragma once

#include <chrono>
#include <cstdint>
#include <ratio>

// Exactly 800 x 449 / 25 175 000 s.
using RetracePeriods = std::chrono::duration<std::int64_t, std::ratio<1796, 125875>>;
inline constexpr double retrace_hz = 125875.0 / 1796.0;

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

    std::uint64_t resynchronisations() const { return resynchronisations_; }

  private:
    TimePoint origin_;
    std::int64_t periods_ = 0;
    std::uint64_t resynchronisations_ = 0;
};
