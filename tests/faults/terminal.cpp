// SPDX-License-Identifier: GPL-2.0-or-later
// Terminals that are not what a drawing expects: sizes nothing could draw, keys from /dev/null,
// a keyboard that hangs up. The program draws what it can, never echoes, never spins, and hands
// the terminal back as it was.
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "faults/harness.h"
#include "support/files.h"

namespace faults {

namespace {

using test_support::Pty;
using test_support::read_text;

// A terminal that claims a size nothing could draw; the program draws what it can, and Esc ends
// it as always.
std::string huge_terminal(winsize size, const std::string& mode) {
    Pty pty(size);
    pty.discard_output();
    const fs::path err = scratch / "huge-terminal.err";
    Launch launch = intro_launch({"--terminal", "--terminal-mode", mode}, err);
    launch.env = terminal_env();
    launch.in = Stream::descriptor(pty.terminal());
    launch.out = Stream::descriptor(pty.terminal());
    Child child(launch);
    if (!pty.becomes_raw()) {
        const auto ended = finish(child, 1s);
        return "never took the terminal, " + status_text(ended) + ": " + stderr_text(err);
    }
    std::this_thread::sleep_for(1s);  // drawing
    pty.type("\x1b");
    const auto ended = finish(child, 60s);
    return status_text(ended) + ", line settings " + pty.settings();
}

// The picture on the terminal, keys from /dev/null: the terminal drawn on must not echo what is
// typed into it.
std::string drawn_terminal() {
    Pty pty;
    pty.discard_output();
    Launch launch = intro_launch({"--terminal", "--terminal-mode", "symbols", "--frames", "140"},
                                 scratch / "drawn-terminal.err");
    launch.env = terminal_env();
    launch.out = Stream::descriptor(pty.terminal());
    Child child(launch);
    const bool raw = pty.becomes_raw();
    const auto ended = finish(child, 60s);
    return std::string(raw ? "raw while drawing" : "echoing while drawing") + ", " +
           status_text(ended) + ", line settings " + pty.settings();
}

// A terminal that answers every question with numbers past any terminal's (and an environment
// of such numbers): the program reads them as no answer, draws, and hands the terminal back.
std::string absurd_answers() {
    Pty pty({24, 80, 0, 0});  // no pixels, so the cells' size is asked for too
    const fs::path err = scratch / "absurd-answers.err";
    Launch launch = intro_launch({"--terminal", "--frames", "70"}, err);
    launch.env = terminal_env();
    launch.env["VTE_VERSION"] = "99999999999999999999999";
    launch.in = Stream::descriptor(pty.terminal());
    launch.out = Stream::descriptor(pty.terminal());
    Child child(launch);
    // Each set of questions ends in the device attributes; each is answered once it is whole.
    const auto answer_when_asked = [&pty](const std::string& answers) {
        std::string seen;
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (seen.find("\x1b[c") == std::string::npos &&
               std::chrono::steady_clock::now() < until) {
            seen += pty.read_output(50ms);
        }
        pty.type(answers);
        return seen.find("\x1b[c") != std::string::npos;
    };
    const bool asked =
        answer_when_asked(
            "\x1bP>|XTerm(99999999999999999999)\x1b\\"
            "\x1b[4;99999999999999999999;4294967296t\x1b[6;4294967296;2147483648t"
            "\x1b[8;99999999999999999999;1t\x1b[?62;99999999999999999999;4c") &&
        answer_when_asked("\x1b[?1;0;99999999999999999999S\x1b[?2;0;4294967296;1S\x1b[?62;4c");
    pty.discard_output();
    const auto ended = finish(child, 60s);
    return std::string(asked ? "asked twice" : "not asked") + ", " + status_text(ended) +
           ", line settings " + pty.settings() + ", stderr " +
           (stderr_text(err).empty() ? "empty" : stderr_text(err));
}

// How many times strace counted the program waiting for or reading a descriptor; -1 when it
// counted nothing.
long waits_and_reads(const fs::path& counts) {
    const std::string text = read_text(counts);
    const std::size_t total = text.rfind(" total");
    if (total == std::string::npos) {
        return -1;
    }
    const std::size_t line = text.rfind('\n', total);
    return std::stol(text.substr(line == std::string::npos ? 0 : line + 1, total));
}

// The waits and reads strace catches: a loop that spins on a hung-up descriptor makes one of
// them each time round.
constexpr const char* watched_calls =
    "trace=read,readv,pread64,poll,ppoll,select,pselect6,epoll_wait,epoll_pwait";

struct WatchedRun {
    std::optional<Outcome> ended;
    long waits_and_reads = -1;
};

// The terminal run of 210 frames with a keyboard of its own, a pty that hangs up once the run
// has it in raw mode when `hang_up` says so, under strace.
WatchedRun terminal_run_under_strace(bool hang_up) {
    Pty screen;
    screen.discard_output();
    Pty keyboard(winsize{});
    const fs::path counts = scratch / (hang_up ? "hung-up.counts" : "kept.counts");
    Launch launch = intro_launch({"--terminal", "--terminal-mode", "symbols", "--frames", "210"},
                                 scratch / "keyboard-hung-up.err");
    launch.env = terminal_env();
    launch.in = Stream::descriptor(keyboard.terminal());
    launch.out = Stream::descriptor(screen.terminal());
    Child child(watched_by(
        {"strace", "-f", "-c", "-U", "calls,name", "-e", watched_calls, "-o", counts.string()},
        launch));
    keyboard.close_terminal();
    if (hang_up) {
        keyboard.becomes_raw();
        keyboard.hang_up();  // the keyboard's side hangs up
    }
    WatchedRun run;
    run.ended = finish(child, 120s);
    keyboard.hang_up();
    run.waits_and_reads = waits_and_reads(counts);
    return run;
}

// The same run with the keyboard kept is the measure: a hang-up must not make the program
// wait or read more often, whatever the machine's speed or load.
std::string keyboard_hung_up() {
    if (!test_support::tool_on_path("strace")) {
        return "skipped: strace is needed";
    }
    const WatchedRun kept = terminal_run_under_strace(false);
    const WatchedRun hung_up = terminal_run_under_strace(true);
    std::string seen =
        status_text(kept.ended) + " kept, " + status_text(hung_up.ended) + " hung up, ";
    if (kept.waits_and_reads <= 0 || hung_up.waits_and_reads <= 0) {
        return seen + "strace counted nothing";
    }
    // A spin waits or reads thousands of times a second; the slack covers the few reads that
    // find the hang-up.
    if (hung_up.waits_and_reads <= 2 * kept.waits_and_reads + 200) {
        return seen + "waiting and reading no more often";
    }
    return seen + std::to_string(hung_up.waits_and_reads) + " waits and reads against " +
           std::to_string(kept.waits_and_reads);
}

}  // namespace

std::vector<Case> terminal_cases() {
    constexpr Cause cause = Cause::terminal;
    const std::string handed_back = "status 0, line settings as before";
    return {
        {cause, "a terminal of 65535 x 65535 cells (symbols), then Esc", handed_back,
         [] {
             return huge_terminal({65535, 65535, 0, 0}, "symbols");
         }},
        {cause, "a terminal of 1 x 1 cells and 65535 x 65535 pixels (sixel), then Esc", handed_back,
         [] {
             return huge_terminal({1, 1, 65535, 65535}, "sixel");
         }},
        {cause, "a terminal of 2000 x 1000 cells and 65535 x 65535 pixels (sixel), then Esc",
         handed_back,
         [] {
             return huge_terminal({1000, 2000, 65535, 65535}, "sixel");
         }},
        {cause, "a terminal of 65535 x 65535 cells and pixels (kitty), then Esc", handed_back,
         [] {
             return huge_terminal({65535, 65535, 65535, 65535}, "kitty");
         }},
        {cause,
         "a terminal answering with numbers past belief (?1;0;99999999999999999999S, "
         "?2;0;4294967296;1S, 4;99999999999999999999;4294967296t, ...), VTE_VERSION likewise",
         "asked twice, status 0, line settings as before, stderr empty", absurd_answers},
        {cause, "the picture on the terminal, standard input /dev/null",
         "raw while drawing, status 0, line settings as before", drawn_terminal},
        {cause, "the terminal's keyboard hung up",
         "status 0 kept, status 0 hung up, waiting and reading no more often", keyboard_hung_up},
    };
}

}  // namespace faults
