// One run of the intro in a window: the intro on a thread of its own, the window on the main
// thread, until the intro has switched back to text mode and ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "host/options.h"
#include "host/pacing/picture_mailbox.h"
#include "host/window/display.h"
#include "host/window/window_presenter.h"

// Sees every picture the window showed, right after it was presented, on the main thread.
class SessionObserver {
  public:
    virtual ~SessionObserver() = default;
    virtual void shown(const StoredPicture& picture, Display& display) = 0;
};

struct SessionResult {
    int exit_code = 0;
    bool interrupted = false;  // ended at once by a second request to stop
    std::string error;         // set when the window failed
    std::string renderer;      // SDL's name for what drew the window
    RetraceTimes retraces;
    std::uint64_t pictures_shown = 0;
    std::chrono::steady_clock::duration upload_time{};
    std::chrono::nanoseconds intro_thread_cpu{};
};

// SDL's video subsystem must be running (window_support() said so).
SessionResult run_session(const Options& options, SessionObserver* observer = nullptr);
