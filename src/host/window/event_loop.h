// One run of the intro in a window: the window's event loop on the main thread, drawing what the
// live presenter hands over, until the intro has switched back to text mode and ended.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "host/live/live_presenter.h"
#include "host/live/run_live.h"
#include "host/options.h"
#include "host/window/display.h"

// Sees every picture the window showed, right after it was presented, on the main thread.
class EventLoopObserver {
  public:
    virtual ~EventLoopObserver() = default;
    virtual void shown(const StoredPicture& picture, Display& display) = 0;
    // The bytes one key event sent to the keyboard, if it sent any.
    virtual void typed(std::span<const std::uint8_t> /*scan_codes*/) {}
};

struct EventLoopResult {
    LiveOutcome outcome;   // its error is set, too, when the window could not be opened
    std::string renderer;  // SDL's name for what drew the window
    RetraceTimes retraces;
    std::uint64_t pictures_shown = 0;
    std::chrono::steady_clock::duration upload_time{};
};

// SDL's video subsystem must be running (window_availability() said so).
EventLoopResult run_event_loop(const Options& options, EventLoopObserver* observer = nullptr);
