// One run of the intro in a window: the window's event loop on the main thread, drawing what the
// live presenter hands over, until the intro has switched back to text mode and ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "host/live/live_presenter.h"
#include "host/options.h"
#include "host/window/display.h"

// Sees every picture the window showed, right after it was presented, on the main thread.
class EventLoopObserver {
  public:
    virtual ~EventLoopObserver() = default;
    virtual void shown(const StoredPicture& picture, Display& display) = 0;
};

struct EventLoopResult {
    int exit_code = 0;
    bool interrupted = false;  // ended at once by a second request to stop
    std::string error;         // set when the window failed
    std::string renderer;      // SDL's name for what drew the window
    RetraceTimes retraces;
    std::uint64_t pictures_shown = 0;
    std::chrono::steady_clock::duration upload_time{};
    std::chrono::nanoseconds intro_thread_cpu{};
};

// SDL's video subsystem must be running (window_availability() said so).
EventLoopResult run_event_loop(const Options& options, EventLoopObserver* observer = nullptr);
