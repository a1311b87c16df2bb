// SPDX-License-Identifier: GPL-2.0-or-later
// The intro on the emulated PC, with the presenter the command line asks for.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "host/interrupt_requests.h"
#include "host/options.h"
#include "host/output.h"
#include "host/program_name.h"
#include "host/recorder/gif/gif_sink.h"
#include "host/recorder/run_recording.h"
#include "host/recorder/video/video_sink.h"
#include "host/report.h"
#include "host/terminal/run_terminal.h"
#include "host/test_hooks.h"
#include "host/window/run_window.h"

namespace {

// What --version says after the version: the presenters and formats this build has, as their
// availability functions tell it, and whether this machine can record video.
std::string build_options() {
    std::string built;
    std::string missing;
    // A presenter that cannot run here (no display) is still built.
    const auto add = [&](const Availability& availability, const char* name) {
        std::string& list = availability.built() ? built : missing;
        list += (list.empty() ? "" : ", ") + std::string(name);
    };
    add(window_availability(Probe::build), "window");
    add(terminal_availability(), "terminal");
    add(Availability::yes(), "PNG");
    add(gif_availability(), "GIF");
    add(Availability::yes(), "Y4M");
    std::string text = "Built with: " + built + "\n";
    if (!missing.empty()) {
        text += "Built without: " + missing + "\n";
    }
    // The module is found and checked as a recording would, but not loaded: --version maps no
    // FFmpeg and starts as fast as a build without it.
    const VideoModulePlace video = find_video_module();
    text += "Video (MP4, Matroska, WebM): ";
    if (video.path.empty()) {
        return text + "no: " + video.why_not + "\n";
    }
    return text + "by " + video.path + " (FFmpeg), loaded only when a video is recorded\n";
}

int run(int argc, char** argv) {
    read_test_hooks();
    open_missing_standard_descriptors();  // done already before main, where the loader did it
    install_interrupt_handlers();         // the watch that ends a program that did not listen
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (const std::optional<int> saver =
            run_as_screensaver(argc > 0 ? argv[0] : nullptr, arguments)) {
        return *saver;
    }
    const ParsedOptions parsed = parse_options(arguments);
    if (!parsed.error.empty()) {
        return report_failure(exit_usage, parsed.error + " (see " PROGRAM_NAME " --help)");
    }
    const Options& options = parsed.options;
    if (options.help || options.version) {
        const std::string text =
            options.help ? usage_text() : PROGRAM_NAME " " PROGRAM_VERSION "\n" + build_options();
        if (const std::string problem =
                write_console(stdout, text, options.help ? "the help" : "the version");
            !problem.empty()) {
            return report_failure(is_interruption(problem) ? interrupted_status() : exit_failure,
                                  problem);
        }
        return 0;
    }
    if (options.record) {
        return run_recording(options);
    }
    if (options.terminal) {
        return run_terminal(options);
    }
    if (options.window_id || options.root) {
        return run_foreign_window(options);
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

}  // namespace

// What the system refuses wherever it happens (memory, a thread) ends in one line, status 1.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        return report_failure(exit_failure, "out of memory");
    } catch (const std::exception& failure) {
        return report_failure(exit_failure, failure.what());
    }
}
