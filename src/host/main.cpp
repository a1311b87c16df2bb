// The intro on the emulated PC, with the presenter the command line asks for.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/interrupt_requests.h"
#include "host/options.h"
#include "host/output.h"
#include "host/recorder/run_recording.h"
#include "host/report.h"
#include "host/terminal/run_terminal.h"
#include "host/window/run_window.h"

#ifndef INTRO_VERSION
#define INTRO_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
    open_missing_standard_descriptors();
    ignore_broken_pipes();
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParsedOptions parsed = parse_options(arguments);
    if (!parsed.error.empty()) {
        return report_failure(exit_usage, parsed.error + " (see intro --help)");
    }
    const Options& options = parsed.options;
    if (options.help || options.version) {
        const std::string text = options.help ? usage_text : "intro " INTRO_VERSION "\n";
        if (const std::string problem =
                write_console(stdout, text, options.help ? "the help" : "the version");
            !problem.empty()) {
            return report_failure(exit_failure, problem);
        }
        return 0;
    }
    if (options.record) {
        return run_recording(options);
    }
    if (options.terminal) {
        return run_terminal(options);
    }
    // The window is the default; without a display, a terminal on standard output will do.
    const Availability window = window_availability();
    if (window.available()) {
        return run_window(options);
    }
    const Availability terminal = terminal_availability();
    if (terminal.available()) {
        return run_terminal(options);
    }
    if (!window.built()) {
        return run_window(options);  // says that there is none
    }
    return report_failure(exit_failure,
                          window.why_not() + (terminal.built() ? " or use --terminal" : ""));
}
