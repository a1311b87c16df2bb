// SPDX-License-Identifier: GPL-2.0-or-later
// Signals at awkward moments: every stop request to a recording and to the terminal, a hang-up,
// SIGKILL, a stop from the shell, and a signal in the first moment of a run. Each ends the run
// with its status, the terminal handed back and nothing half made left behind.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "faults/harness.h"
#include "support/files.h"

namespace faults {

namespace {

using test_support::Pty;
using test_support::read_text;

std::string killed_leaves_nothing() {
    const fs::path folder = fresh("killed");
    Child child(
        intro_launch({"--record", (folder / "out.y4m").string(), "--frames", "100000", "--quiet"},
                     scratch / "killed.err"));
    catches(child, SIGINT);  // its handlers are set just before it starts recording
    std::this_thread::sleep_for(700ms);
    child.stop();
    return "folder: " + listing(folder);
}

// The order in which the program sets things up, as strace sees it: whether its handler for
// SIGQUIT is in place before it makes a folder or starts a thread, so a signal in the first
// moment never finds the default (a core dump, the folder left behind).
std::string handlers_first() {
    if (!test_support::tool_on_path("strace")) {
        return "skipped: strace is needed";
    }
    const fs::path folder = fresh("handlers-first");
    const fs::path trace = scratch / "handlers-first.trace";
    Child child(watched_by(
        {"strace", "-f", "-e", "trace=rt_sigaction,mkdir,clone,clone3", "-o", trace.string()},
        intro_launch(
            {"--record", (folder / "made" / "out.y4m").string(), "--frames", "2", "--quiet"},
            scratch / "handlers-first.err")));
    finish(child, 60s);
    const std::string text = read_text(trace);
    const std::size_t handled = text.find("rt_sigaction(SIGQUIT, {sa_handler=0x");
    const std::size_t made = std::min(text.find("mkdir("), text.find("clone"));
    if (handled == std::string::npos) {
        return "SIGQUIT never handled";
    }
    return made != std::string::npos && made < handled
               ? "a folder made or a thread started before SIGQUIT is handled"
               : "SIGQUIT handled before any folder or thread";
}

std::string hang_up_terminal() {
    Pty pty;
    pty.discard_output();
    Child child(in_terminal(pty, "hang-up-terminal"));
    pty.becomes_raw();
    child.signal(SIGHUP);
    const auto ended = finish(child, 30s);
    return status_text(ended) + ", line settings " + pty.settings();
}

// A window takes a hang-up as any other stop request: the fade, then the credit.
std::string hang_up_window() {
    const fs::path out = scratch / "window-hang-up.out";
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string seen = window_run(
        [&](Desktop& desktop, Child& child, const fs::path&) {
            if (desktop.window() == 0) {
                finish(child, 1s);
                return std::string("no window");
            }
            child.signal(SIGHUP);
            const auto ended = finish(child, 30s);
            return status_text(ended) + ", the credit " +
                   (read_text(out).find("Code by Tolvane.") == std::string::npos ? "missing"
                                                                                 : "printed");
        },
        {}, Stream::descriptor(fd));
    ::close(fd);
    return seen;
}

// kill -TSTP, then fg: the terminal as the user had it while stopped, taken again after.
std::string stopped_and_continued() {
    Pty pty;
    pty.discard_output();
    Child child(in_terminal(pty, "tstp"));
    pty.becomes_raw();
    child.signal(SIGTSTP);
    const bool stopped = becomes_stopped(child);
    const std::string while_stopped = pty.settings();
    child.signal(SIGCONT);
    pty.becomes_raw();
    const std::string continued = pty.settings();
    pty.type("\x1b");
    const auto ended = finish(child, 30s);
    return std::string(stopped ? "stopped" : "not stopped") + " with line settings " +
           while_stopped + ", continued " + continued + ", Esc then " + status_text(ended);
}

// A recording into folders it has to make, ended by `number` well into it.
std::string signalled_recorder(int number) {
    const fs::path folder = fresh("signalled-recorder");
    const fs::path err = scratch / "signalled-recorder.err";
    Child child(intro_launch({"--record", (folder / "made" / "deeper" / "out.y4m").string(),
                              "--frames", "100000", "--quiet"},
                             err));
    catches(child, SIGINT);  // under way: the recording has begun
    std::this_thread::sleep_for(500ms);
    child.signal(number);
    const auto ended = finish(child, 30s);
    return status_text(ended) + ", " + one_line(err) + ", folder " + listing(folder);
}

// The terminal run told twice by `number`: the terminal back as it was, the signal's status.
std::string signalled_terminal(int number) {
    Pty pty;
    pty.discard_output();
    Child child(in_terminal(pty, "signalled-terminal"));
    pty.becomes_raw();
    child.signal(number);
    std::this_thread::sleep_for(500ms);  // apart: two of a kind at once count as one
    child.signal(number);
    const auto ended = finish(child, 30s);
    return status_text(ended) + ", line settings " + pty.settings();
}

// A recording that `number` reaches before main, raised by a preloaded library's initialiser: a
// stop request already, so the recording ends at once with its status and no core dump.
std::string signalled_before_main(int number) {
    const std::string library = env_or_empty("FAULTS_RAISE_AT_LOAD_LIBRARY");
    if (library.empty()) {
        return "skipped: no library to preload";
    }
    const fs::path folder = fresh("before-main");
    const fs::path err = scratch / "before-main.err";
    Launch launch =
        intro_launch({"--record", (folder / "made" / "out.y4m").string(), "--quiet"}, err);
    launch.env["LD_PRELOAD"] = library;
    launch.env["FAULTS_RAISE_AT_LOAD"] = std::to_string(number);
    // The sanitizer's runtime would otherwise refuse a library loaded before it.
    launch.env["ASAN_OPTIONS"] = env_or_empty("ASAN_OPTIONS") + ":verify_asan_link_order=0";
    Child child(launch);
    const auto ended = finish(child, 30s);
    return status_text(ended) + ", " + one_line(err) + ", folder " + listing(folder);
}

}  // namespace

std::vector<Case> signal_cases() {
    constexpr Cause cause = Cause::signals;
    std::vector<Case> all = {
        {cause, "recording killed with SIGKILL", "folder: empty", killed_leaves_nothing},
        {cause, "a signal in the first moment of a run",
         "SIGQUIT handled before any folder or thread", handlers_first},
        {cause, "SIGHUP to the terminal", "status 129, line settings as before", hang_up_terminal},
        {cause, "SIGHUP to the window", "status 0, the credit printed", hang_up_window},
        {cause, "kill -TSTP, then fg (SIGCONT), then Esc",
         "stopped with line settings as before, continued raw, Esc then status 0",
         stopped_and_continued},
    };
    for (const StopSignal& stop : stop_signals) {
        const int number = stop.number;
        all.push_back({cause, std::string(stop.name) + " to a recording into folders it made",
                       status_for(number) + ", one line, folder empty",
                       [number] { return signalled_recorder(number); }});
        if (number == SIGQUIT || number == SIGHUP || number == SIGXCPU) {
            all.push_back({cause, std::string(stop.name) + " before main (a library's initialiser)",
                           status_for(number) + ", one line, folder empty",
                           [number] { return signalled_before_main(number); }});
        }
        if (number != SIGHUP) {  // a hang-up ends the terminal at the first
            all.push_back({cause, std::string(stop.name) + " twice to the terminal",
                           status_for(number) + ", line settings as before",
                           [number] { return signalled_terminal(number); }});
        }
    }
    return all;
}

}  // namespace faults
