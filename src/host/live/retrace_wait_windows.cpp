// SPDX-License-Identifier: GPL-2.0-or-later
// The wait for the next retrace on Windows: a high-resolution waitable timer, which ends within
// a fraction of a millisecond, where Sleep would round up to the system's 15.6 ms tick. The
// deadlines stay on the steady clock (QueryPerformanceCounter).
#include <windows.h>

#include <thread>

#include "host/live/retrace_clock.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

// One timer a thread: only the intro's thread waits for retraces.
class RetraceTimer {
  public:
    RetraceTimer()
        : timer_(CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                        TIMER_ALL_ACCESS)) {
        if (timer_ == nullptr) {  // a system before Windows 10 1803: the ordinary timer
            timer_ = CreateWaitableTimerW(nullptr, TRUE, nullptr);
        }
    }
    ~RetraceTimer() {
        if (timer_ != nullptr) {
            CloseHandle(timer_);
        }
    }
    RetraceTimer(const RetraceTimer&) = delete;
    RetraceTimer& operator=(const RetraceTimer&) = delete;

    void sleep_until(RetraceClock::TimePoint deadline) {
        const auto left = deadline - RetraceClock::Clock::now();
        if (left <= RetraceClock::Clock::duration::zero()) {
            return;
        }
        LARGE_INTEGER due{};
        due.QuadPart = -std::chrono::duration_cast<std::chrono::nanoseconds>(left).count() / 100;
        if (timer_ == nullptr || due.QuadPart == 0 ||
            SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE) == 0) {
            std::this_thread::sleep_until(deadline);
            return;
        }
        WaitForSingleObject(timer_, INFINITE);
    }

  private:
    HANDLE timer_;
};

}  // namespace

RetraceClock::TimePoint RetraceClock::wait_for_next() {
    static thread_local RetraceTimer timer;
    const TimePoint deadline = next_deadline(Clock::now());
    timer.sleep_until(deadline);
    return deadline;
}
