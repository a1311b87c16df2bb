// SPDX-License-Identifier: GPL-2.0-or-later
// One run of the intro shown as it runs: the intro on a thread of its own with the live
// presenter, the display's loop on the calling thread, and the outcome in one place.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "host/live/live_display.h"
#include "host/live/live_presenter.h"
#include "host/options.h"

struct LiveOutcome {
    int exit_code = 0;         // the intro's own, when it ended by itself
    bool stopped = false;      // ended at once (RunStopped)
    bool handed_back = false;  // the display gave the screen back, so the credit could follow
    std::string error;         // the display's failure, else the intro thread's
    std::chrono::nanoseconds intro_thread_cpu{};
    RetraceTimes retraces;
};

// Runs the intro (printing to `console`) at the VGA's pace, with --frames' Esc, and shows it on
// `display` until the intro switches to text mode or the run is stopped; then has the display hand
// the screen back, lets the intro go on to its credit or stops it, and joins it. Closes and
// interrupts are one count of stop requests: the first leaves as Esc does, with the fade; the
// second ends at once, as does a hang-up when the display says so. What the display throws is
// the run's error, as is a credit the console did not take. SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGTSTP and SIGWINCH stay with this thread, whose waits they are meant to interrupt.
LiveOutcome run_live(const Options& options, LiveDisplay& display, std::FILE* console = stdout);

// The program's status for the outcome, after one line on stderr when it failed (1) or was
// stopped (130).
int report_outcome(const LiveOutcome& outcome);
