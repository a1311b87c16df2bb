// The terminal's event loop: reads the keyboard, and draws the newest picture whenever the
// terminal has taken the last one, so a slow terminal shows fewer pictures instead of a backlog.
#pragma once

#include <chrono>
#include <string>

#include "host/live/live_presenter.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/raw_mode.h"
#include "host/terminal/renderer.h"

// The pipe the intro's thread pokes, through the live presenter's wake hook, when a picture is
// ready, the intro wants the terminal back, or it ended.
class WakePipe {
  public:
    WakePipe();
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    void wake() const;  // safe on any thread; a full pipe is already awake
    void drain() const;
    int read_end() const { return read_end_; }

  private:
    int read_end_ = -1;
    int write_end_ = -1;
};

class EventLoop {
  public:
    EventLoop(RawMode& raw_mode, Renderer& renderer, LivePresenter& presenter,
              PictureMailbox& mailbox, const WakePipe& wake)
        : raw_mode_(raw_mode),
          renderer_(renderer),
          presenter_(presenter),
          mailbox_(mailbox),
          wake_(wake) {}

    // Until the intro wants the terminal back (true) or the run is to end at once (false).
    bool run();

  private:
    using Clock = std::chrono::steady_clock;

    void read_keys();
    void suspend();
    int poll_timeout_ms() const;

    RawMode& raw_mode_;
    Renderer& renderer_;
    LivePresenter& presenter_;
    PictureMailbox& mailbox_;
    const WakePipe& wake_;
    KeyDecoder decoder_;
    bool keys_gone_ = false;
    Clock::time_point last_byte_ = Clock::now();
    std::string out_;
};
