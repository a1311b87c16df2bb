// Stands in for the window presenter in a build without it.
#include "host/report.h"
#include "host/window/window.h"

WindowSupport window_support() {
    return WindowSupport::not_built;
}

int run_window(const Options&) {
    return report_failure(exit_usage,
                          "this build has no window; record the intro with --record out/f%05d.png");
}
