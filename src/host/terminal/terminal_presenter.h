// The intro's side of the terminal presenter: paces the retraces, hands each picture to the
// display loop, and types the keys the display loop read. It also holds the intro at the
// switch to text mode until the terminal has been handed back, so the credit lands on the
// normal screen.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "host/frame_limit.h"
#include "host/pacing/picture_mailbox.h"
#include "host/pacing/retrace_clock.h"
#include "platform/emulated/presenter.h"

// Thrown on the intro's thread when the run is to end at once (a second Ctrl+C).
struct RunStopped {};

class TerminalPresenter final : public Presenter {
  public:
    // `wake_fd` gets a byte whenever the display loop has something new to look at.
    TerminalPresenter(PictureMailbox& mailbox, int wake_fd, std::optional<FrameLimit> limit);

    void retrace(const Picture& picture, Keyboard& keyboard) override;
    void video_mode_changed(std::uint8_t mode) override;

    // Display side. Keys typed since the last retrace, as make codes.
    void type(const std::vector<std::uint8_t>& scan_codes);
    bool text_mode_requested() const;
    // The terminal is the user's again: the intro may print its credit.
    void terminal_restored();
    // Ends the run at the next retrace, or at once when the intro waits for the terminal.
    void stop();

    // The make codes of one retrace in the order they go to the keyboard: as typed, except
    // that an Esc goes last, so a key that came in the same frame cannot hide it.
    static std::vector<std::uint8_t> delivery_order(std::vector<std::uint8_t> typed);

  private:
    void wake() const;

    PictureMailbox& mailbox_;
    int wake_fd_;
    std::optional<FrameLimit> limit_;
    RetraceClock clock_;

    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::vector<std::uint8_t> typed_;
    bool text_mode_ = false;
    bool restored_ = false;
    bool stopped_ = false;
};
