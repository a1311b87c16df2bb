// The intro's side of the window: paces the retraces at 70.086 Hz, hands every picture to the
// display's thread, and feeds the keyboard what the display's thread typed since the last one.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "host/frame_limit.h"
#include "host/pacing/picture_mailbox.h"
#include "host/pacing/retrace_clock.h"
#include "platform/emulated/presenter.h"

// Thrown out of a retrace when the user asked a second time to stop: the run ends at once.
class Interrupted : public std::runtime_error {
  public:
    Interrupted() : std::runtime_error("interrupted") {}
};

struct RetraceTimes {
    // The first retraces only (15 minutes' worth): enough to measure the pacing, and bounded
    // for a kiosk that runs for days.
    static constexpr std::size_t kept = 1 << 16;
    std::vector<RetraceClock::TimePoint> begun;  // when each retrace was handed on

    // How many retraces began in the `span` that starts at the first one, counting it.
    std::uint64_t within(RetraceClock::Clock::duration span) const;
    RetraceClock::Clock::duration largest_gap() const;
};

class WindowPresenter final : public Presenter {
  public:
    WindowPresenter(PictureMailbox& mailbox, std::optional<FrameLimit> limit,
                    RetraceClock::TimePoint origin);

    // On the intro's thread.
    void retrace(const Picture& picture, Keyboard& keyboard) override;
    void video_mode_changed(std::uint8_t mode) override;

    // On the display's thread. Bytes typed reach the keyboard at the next retrace, so they are
    // seen by the key sample of the frame that retrace begins.
    void type(std::span<const std::uint8_t> scan_codes);
    // From the next retrace on, Esc is down and nothing else typed reaches the keyboard.
    void request_leave();
    // The next retrace, or the wait for the window to close, throws Interrupted.
    void request_abort();
    // The window is gone, so the credit may be printed.
    void window_closed();

    // After the run.
    const RetraceTimes& times() const { return times_; }

  private:
    PictureMailbox& mailbox_;
    std::optional<FrameLimit> limit_;
    RetraceClock clock_;
    RetraceTimes times_;

    std::mutex mutex_;
    std::condition_variable closed_;
    std::vector<std::uint8_t> typed_;
    bool leaving_ = false;
    bool aborting_ = false;
    bool window_closed_ = false;
};
