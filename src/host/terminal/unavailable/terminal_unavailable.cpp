// Stands in for the terminal presenter in a build without it.
#include "host/report.h"
#include "host/terminal/terminal.h"

bool terminal_presenter_built() {
    return false;
}

int run_terminal(const Options&) {
    return report_failure(exit_usage, "this build cannot draw in a terminal");
}
