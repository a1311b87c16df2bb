// SPDX-License-Identifier: GPL-2.0-or-later
// Stands in for the window presenter in a build without it.
#include "host/report.h"
#include "host/window/run_window.h"

Availability window_availability(Probe) {
    return Availability::not_built(
        "this build has no window; record the intro with --record out/f%05d.png");
}

int run_window(const Options&) {
    return report_failure(exit_failure, window_availability().why_not());
}

int run_foreign_window(const Options&) {
    return report_failure(exit_failure, window_availability().why_not());
}

// A screensaver is a Windows program's second name.
std::optional<int> run_as_screensaver(const char*, const std::vector<std::string_view>&) {
    return std::nullopt;
}
