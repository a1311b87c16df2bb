// SPDX-License-Identifier: GPL-2.0-or-later
// The window presenter on Windows: a desktop is always there to open a window on.
#include "host/window/run_window.h"

#include "host/interrupt_requests.h"
#include "host/live/run_live.h"
#include "host/report.h"
#include "host/window_win32/dib_pixels.h"
#include "host/window_win32/win32_display.h"

Availability window_availability(Probe) {
    return Availability::yes();
}

int run_window(const Options& options) {
    install_live_display_handlers();
    LiveOutcome outcome;
    try {
        Win32Display display(options, Win32Placement::window);
        outcome = run_live(options, display);
    } catch (const WindowError& failure) {
        outcome.error = failure.what();
    }
    return report_outcome(outcome);
}

void end_window_video() {}

// A window another program made is an X screensaver's; Windows hands its screensaver /s and /p.
int run_foreign_window(const Options&) {
    return report_failure(exit_failure,
                          "--window-id and --root draw in an X window; on Windows "
                          "the screensaver is starscroll.scr (/s, /p HWND)");
}
