// The intro on the emulated PC, with the presenter the command line asks for.
#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "host/options.h"
#include "host/recorder/run_recording.h"
#include "host/report.h"
#include "host/terminal/terminal.h"
#include "host/window/window.h"

#ifndef INTRO_VERSION
#define INTRO_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParsedOptions parsed = parse_options(arguments);
    if (!parsed.error.empty()) {
        return report_failure(exit_usage, parsed.error + " (see intro --help)");
    }
    const Options& options = parsed.options;
    if (options.help) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (options.version) {
        std::puts("intro " INTRO_VERSION);
        return 0;
    }
    if (options.record) {
        return run_recording(options);
    }
    if (options.terminal) {
        return run_terminal(options);
    }
    // The window is the default; without a display, a terminal on standard output will do.
    const WindowSupport window = window_support();
    if (window == WindowSupport::available) {
        return run_window(options);
    }
    if (terminal_presenter_built() && ::isatty(STDOUT_FILENO) == 1) {
        return run_terminal(options);
    }
    if (window == WindowSupport::not_built) {
        return run_window(options);  // says that there is none
    }
    return report_failure(exit_failure,
                          "no display found; record the intro instead with --record out/f%05d.png" +
                              std::string(terminal_presenter_built() ? " or use --terminal" : ""));
}
