// SPDX-License-Identifier: GPL-2.0-or-later
// The intro's side of every presenter that shows it as it runs (the window, the terminal): paces
// the retraces at the VGA's rate, hands each picture to the display's thread through the
// mailbox, and brings what the display's thread typed to the keyboard at the next retrace. It
// also holds the intro at the switch to text mode until the display has handed the screen back,
// so the credit lands on the user's own screen.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "host/key_delivery.h"
#include "host/live/intro_timeline.h"
#include "host/live/picture_mailbox.h"
#include "host/live/retrace_clock.h"
#include "platform/emulated/presenter.h"

struct RetraceTimes {
    // The first retraces only (15 minutes' worth): enough to measure the pacing, and bounded
    // for a kiosk that runs for days.
    static constexpr std::size_t kept = 1 << 16;
    std::vector<RetraceClock::TimePoint> begun;  // when each retrace was handed on

    // How many retraces began in the `span` that starts at the first one, counting it.
    std::uint64_t within(RetraceClock::Clock::duration span) const;
    RetraceClock::Clock::duration largest_gap() const;
};

class LivePresenter final : public Presenter {
  public:
    // `wake` is called on the intro's thread whenever the display has something new to look
    // at: a picture, the wish for the screen back, the intro's end (run_live pokes the wake pipe
    // its display waits on). A consumer that waits on the mailbox itself needs none.
    LivePresenter(PictureMailbox& mailbox, std::optional<FrameLimit> limit,
                  RetraceClock::TimePoint origin, std::function<void()> wake = {});

    // On the intro's thread.
    void retrace(const Picture& picture, Keyboard& keyboard) override;
    void video_mode_changed(std::uint8_t mode) override;
    // The intro's thread has ended: no more pictures, and the display may stop.
    void intro_ended();

    // On the display's thread. Bytes typed reach the keyboard at the next retrace, so they are
    // seen by the key sample of the frame that retrace begins.
    void type(std::span<const std::uint8_t> scan_codes);
    // Pause, as the PC's BIOS keeps it: the intro stops at its next retrace until a key is
    // pressed (a make code typed; releases do not count), and that key reaches the keyboard as
    // it would the port after the BIOS's pause loop. The retrace clock then starts afresh, so no
    // frames are made up. A stop request ends the pause too.
    void pause();
    bool paused() const;
    // From the next retrace on, Esc is down and nothing else typed reaches the keyboard.
    void request_leave();
    // The next retrace, or the wait for the screen, throws RunStopped.
    void request_abort();
    // `requests` asks to stop (closes and Ctrl+C so far): the first leaves as Esc does, with the
    // fade; the second aborts. Returns whether the run is to end at once.
    bool count_stop_requests(int requests);
    // Whether the intro asked for the screen back (text mode) or ended.
    bool wants_screen_back() const { return mailbox_.closed(); }
    // The screen is the user's again: the intro may print its credit.
    void hand_back();

    // On the display's thread: whether a picture wakes the display (the default). A display
    // that draws at its own refreshes from the recent pictures needs no wake for each.
    void wake_for_each_picture(bool wake) {
        wake_for_pictures_.store(wake, std::memory_order_relaxed);
    }

    // On any thread: where the intro's clock stands on the steady clock, pauses and
    // resynchronisations included, for a display that shows each refresh's span of it.
    IntroTimeline timeline() const;

    // After the run.
    const RetraceTimes& times() const { return times_; }

  private:
    void wake_display() const;

    PictureMailbox& mailbox_;
    std::optional<FrameLimit> limit_;
    RetraceClock clock_;
    std::function<void()> wake_;
    std::atomic<bool> wake_for_pictures_{true};
    RetraceTimes times_;
    // When the next picture goes on screen: the deadline the last wait ended at, or the start.
    RetraceClock::TimePoint next_on_screen_;
    mutable std::mutex timeline_mutex_;
    IntroTimeline timeline_;

    void wait_while_paused();
    // What the display's thread typed since the last retrace (Esc alone once leaving).
    std::vector<std::uint8_t> take_typed();

    mutable std::mutex mutex_;
    std::condition_variable handed_back_;
    std::condition_variable unpaused_;
    std::vector<std::uint8_t> typed_;  // the one queue between the display and the keyboard
    bool leaving_ = false;
    bool aborting_ = false;
    bool screen_handed_back_ = false;
    bool paused_ = false;
};
