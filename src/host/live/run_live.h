// One run of the intro shown as it runs: the intro on a thread of its own with the live
// presenter, the display's event loop on the calling thread, and the outcome in one place.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "host/live/live_presenter.h"

struct LiveOutcome {
    int exit_code = 0;         // the intro's own, when it ended by itself
    bool stopped = false;      // ended at once (RunStopped)
    bool handed_back = false;  // the display gave the screen back, so the credit could follow
    std::string error;         // the display's failure, else the intro thread's
    std::chrono::nanoseconds intro_thread_cpu{};
};

// Starts the intro on `presenter` (printing to `console`), runs `display` here, then lets the
// intro go on to its credit when `display` returned true, or stops it, and joins it. `display`
// must give the screen back (close the window, restore the terminal) before it returns; what it
// throws is the run's error. SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP and SIGWINCH stay with
// this thread, whose waits they are meant to interrupt. A credit the console did not take is
// the run's error too.
LiveOutcome run_live(LivePresenter& presenter, const std::function<bool()>& display,
                     std::FILE* console = stdout);

// The program's status for the outcome, after one line on stderr when it failed (1) or was
// stopped (130).
int report_outcome(const LiveOutcome& outcome);
