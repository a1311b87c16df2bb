// SPDX-License-Identifier: GPL-2.0-or-later
// Whether the intro can be drawn in the terminal, and the run that does it.
#include "host/terminal/run_terminal.h"

#include <unistd.h>

#include <exception>
#include <optional>
#include <string>

#include "host/interrupt_requests.h"
#include "host/live/run_live.h"
#include "host/report.h"
#include "host/terminal/detection.h"
#include "host/terminal/terminal_display.h"

Availability terminal_availability() {
    constexpr const char* record_instead = "; record the intro instead with --record out/f%05d.png";
    if (::isatty(STDOUT_FILENO) != 1) {
        return Availability::unusable(std::string("standard output is not a terminal") +
                                      record_instead);
    }
    if (const std::string why = why_terminal_cannot_draw(process_environment()); !why.empty()) {
        return Availability::unusable(why + record_instead);
    }
    return Availability::yes();
}

int run_terminal(const Options& options) {
    if (const Availability terminal = terminal_availability(); !terminal.available()) {
        // A sound command line that this machine cannot carry out, as without a display.
        return report_failure(exit_failure, "--terminal: " + terminal.why_not());
    }
    install_live_display_handlers();  // a Ctrl+C or a stop while the terminal is taken over counts
    std::optional<TerminalDisplay> display;
    try {
        display.emplace(options);
    } catch (const std::exception& failure) {
        return report_failure(exit_failure, failure.what());
    }
    const LiveOutcome outcome = run_live(options, *display);
    for (const std::string& note : display->notes_after_leaving()) {
        report_note(note);
    }
    return report_outcome(outcome);
}
