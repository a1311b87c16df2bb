// SPDX-License-Identifier: GPL-2.0-or-later
// Stands in for the terminal presenter in a build without it.
#include "host/report.h"
#include "host/terminal/run_terminal.h"

Availability terminal_availability() {
    return Availability::not_built("this build cannot draw in a terminal");
}

int run_terminal(const Options&) {
    return report_failure(exit_failure, terminal_availability().why_not());
}
