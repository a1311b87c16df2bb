// SPDX-License-Identifier: GPL-2.0-or-later
// A reader that takes nothing any more: a pipe, a terminal whose client stopped reading, a
// progress bar's terminal that is full. Writes that stall never hold the program past a stop
// request, and the terminal is handed back as it was.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "faults/harness.h"
#include "support/files.h"

namespace faults {

namespace {

using test_support::Pty;

std::string stalled_pipe() {
    int ends[2];
    if (::pipe(ends) != 0) {
        return "no pipe";
    }
    Launch launch = intro_launch({"--record", "-", "--frames", "100000", "--quiet"},
                                 scratch / "stalled-pipe.err");
    launch.out = Stream::descriptor(ends[1]);
    Child child(launch);
    ::close(ends[1]);
    catches(child, SIGINT);
    std::this_thread::sleep_for(1s);  // long since stalled: nobody reads the pipe
    child.signal(SIGINT);
    const auto ended = finish(child, 30s);
    ::close(ends[0]);
    return status_text(ended) + " after one SIGINT";
}

std::string stalled_terminal() {
    const Pty pty;  // nobody reads it
    Child child(in_terminal(pty, "stalled-terminal"));
    pty.becomes_raw();
    std::this_thread::sleep_for(1s);  // its writes long since stalled
    child.signal(SIGINT);
    // Apart, since two signals of a kind that come before it runs again count as one.
    std::this_thread::sleep_for(500ms);
    child.signal(SIGINT);
    const auto ended = finish(child, 30s);
    return status_text(ended) + " after two SIGINTs, line settings " + pty.settings();
}

// The terminal stopped from the shell just as its client stops reading, so that handing it back
// stalls, then two SIGINTs: the program must not stop itself after them, or nothing could end it.
std::string stopped_unread_terminal() {
    Pty pty;
    pty.discard_output();
    Child child(in_terminal(pty, "stopped-unread"));
    pty.becomes_raw();
    std::this_thread::sleep_for(500ms);  // drawing
    pty.stop_reading();
    child.signal(SIGTSTP);
    std::this_thread::sleep_for(500ms);
    child.signal(SIGINT);
    std::this_thread::sleep_for(500ms);
    child.signal(SIGINT);
    const auto ended = finish(child, 30s);
    return status_text(ended) + " after SIGTSTP and two SIGINTs, line settings " + pty.settings();
}

// A recording whose progress bar goes to a terminal that takes nothing, then `sigints` SIGINTs:
// neither the bar nor the lines after it may hold the program.
std::string stalled_progress_bar(int sigints) {
    const Pty pty;
    pty.fill();
    const fs::path folder = fresh("stalled-bar");
    Child child(intro_launch({"--record", (folder / "out.y4m").string(), "--frames", "100000"},
                             pty.terminal_name()));
    catches(child, SIGINT);
    std::this_thread::sleep_for(1s);  // the bar's first write long since stalled
    for (int i = 0; i < sigints; ++i) {
        child.signal(SIGINT);
        std::this_thread::sleep_for(500ms);
    }
    const auto ended = finish(child, 30s);
    return status_text(ended) + ", folder " + listing(folder);
}

// Whether the main thread of `child` waits to write to a pipe (in the kernel's write, or in a
// poll for room), within a minute.
void waits_to_write(const Child& child) {
    const std::string wchan = "/proc/" + std::to_string(child.pid()) + "/wchan";
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (std::string state; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(10ms)) {
        state = test_support::read_text(wchan);
        if (state == "pipe_write" || state.find("poll") != std::string::npos) {
            return;
        }
    }
}

// The window's run, once its window came and went: it writes its credit next.
void window_came_and_went(const Desktop& desktop) {
    if (desktop.window() == 0) {
        return;
    }
    const std::string visible = "DISPLAY=" + desktop.server->display() +
                                " xdotool search --onlyvisible --name '^starscroll$' 2>/dev/null";
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!test_support::capture_output(visible).empty() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(300ms);
}

// The program with standard output a pipe that is full already, interrupted by one SIGINT once
// `writing` says it waits to write there: its line and status, and what `folder` holds.
std::string interrupted_into_full_pipe(
    const std::vector<std::string>& arguments, const fs::path& folder,
    const std::function<void(const Child&)>& writing = waits_to_write,
    const std::map<std::string, std::string>& env = {}) {
    int ends[2];
    if (::pipe(ends) != 0) {
        return "no pipe";
    }
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const std::string filler(4096, 'x');
    while (::write(ends[1], filler.data(), filler.size()) > 0) {
    }
    ::fcntl(ends[1], F_SETFL, 0);
    const fs::path err = scratch / "full-pipe.err";
    Launch launch = intro_launch(arguments, err);
    launch.out = Stream::descriptor(ends[1]);
    launch.env = env;
    Child child(launch);
    ::close(ends[1]);
    writing(child);
    child.signal(SIGINT);
    const auto ended = finish(child, 30s);
    ::close(ends[0]);
    return with_dir(stderr_text(err), folder) + " | " + status_text(ended) + ", folder " +
           listing(folder);
}

}  // namespace

std::vector<Case> stalled_reader_cases() {
    constexpr Cause cause = Cause::stalled_reader;
    return {
        {cause, "--record - into a pipe nobody reads, then SIGINT", "status 130 after one SIGINT",
         stalled_pipe},
        {cause, "the terminal with nobody reading it, then SIGINT twice",
         "status 130 after two SIGINTs, line settings as before", stalled_terminal},
        {cause, "the terminal with nobody reading it, stopped (SIGTSTP), then SIGINT twice",
         "status 130 after SIGTSTP and two SIGINTs, line settings as before",
         stopped_unread_terminal},
        {cause, "a recording's progress bar on a terminal that takes nothing, then SIGINT",
         "status 130, folder empty", [] { return stalled_progress_bar(1); }},
        {cause, "a recording's progress bar on a terminal that takes nothing, then SIGINT twice",
         "status 130, folder empty", [] { return stalled_progress_bar(2); }},
        {cause, "a GIF recorded, its credit into a full pipe, then SIGINT",
         "starscroll: DIR/out.gif is complete; interrupted while writing the credit | status 130, "
         "folder out.gif",
         [] {
             const fs::path folder = fresh("full-pipe");
             return interrupted_into_full_pipe(
                 {"--record", (folder / "out.gif").string(), "--frames", "5", "--quiet"}, folder);
         }},
        {cause, "--help into a full pipe, then SIGINT",
         "starscroll: interrupted while writing the help | status 130, folder empty",
         [] { return interrupted_into_full_pipe({"--help"}, fresh("full-pipe")); }},
        {cause, "the window's credit into a full pipe, then SIGINT",
         "starscroll: interrupted while writing the credit | status 130, folder empty",
         [] {
             if (const auto skipped = no_desktop()) {
                 return *skipped;
             }
             const Desktop desktop;
             return interrupted_into_full_pipe(
                 {"--frames", "5"}, fresh("full-pipe"),
                 [&](const Child&) { window_came_and_went(desktop); }, desktop.env());
         }},
    };
}

}  // namespace faults
