// SPDX-License-Identifier: GPL-2.0-or-later
// A reader that takes nothing any more: a pipe, a terminal whose client stopped reading, a
// progress bar's terminal that is full. Writes that stall never hold the program past a stop
// request, and the terminal is handed back as it was.
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "faults/harness.h"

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
    };
}

}  // namespace faults
