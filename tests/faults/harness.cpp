// SPDX-License-Identifier: GPL-2.0-or-later
// The fault cases' shared pieces: the program started as the cases start it, /proc's view of it
// while it runs, and the words the rows report in.
#include "faults/harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "support/files.h"

namespace faults {

using test_support::read_text;

// Both stay empty until main fills them, and under --list they are never filled. Building a row
// must therefore not read them; only a row's `observe` may call intro_launch or fresh.
std::string intro;
fs::path scratch;

namespace {

// Indexed by the value of Cause, so the order here must follow the enum's.
constexpr const char* cause_names[] = {
    "attacked_target", "target",           "signals",           "drain",
    "stalled_reader",  "standard_output",  "command_line",      "control_characters",
    "x_server",        "terminal",         "installed_program", "system_limits",
    "settings_file",   "left_temporaries",
};
// Compares counts only: two names in swapped places would still compile. A cause added after
// left_temporaries has to be named here instead of it.
static_assert(std::size(cause_names) == static_cast<std::size_t>(Cause::left_temporaries) + 1);

// The fields of /proc/PID/stat after the name, from the state on.
std::vector<std::string> stat_fields(pid_t pid) {
    const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
    // The program's name stands in parentheses and may itself hold spaces or ')', so the fields
    // are counted from the last one.
    const std::size_t paren = stat.rfind(')');
    std::vector<std::string> fields;
    if (paren == std::string::npos) {
        return fields;
    }
    // Past ") " to the state, which proc(5) numbers as field 3: fields[i] here is its field i + 3.
    std::size_t at = paren + 2;
    while (at < stat.size()) {
        // After the last field find gives npos; min turns that into the text's end, which also
        // ends the loop.
        const std::size_t end = std::min(stat.find(' ', at), stat.size());
        fields.push_back(stat.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

char state_of(pid_t pid) {
    const std::vector<std::string> fields = stat_fields(pid);
    // '?' is no state the kernel reports, so a process that cannot be read never passes for a
    // stopped one.
    return fields.empty() || fields[0].empty() ? '?' : fields[0][0];
}

}  // namespace

const char* cause_name(Cause cause) {
    return cause_names[static_cast<std::size_t>(cause)];
}

std::optional<Cause> cause_named(const std::string& name) {
    for (std::size_t i = 0; i < std::size(cause_names); ++i) {
        if (name == cause_names[i]) {
            return static_cast<Cause>(i);
        }
    }
    return std::nullopt;
}

Launch intro_launch(std::vector<std::string> arguments, const fs::path& err) {
    Launch launch;
    launch.command = std::move(arguments);
    // The program's path goes before its arguments; watched_by later puts the watcher's words
    // before both.
    launch.command.insert(launch.command.begin(), intro);
    launch.out = Stream::null_device();
    launch.err = Stream::file(err);
    launch.directory = scratch;
    // A signal sent to the runner's own group, such as a Ctrl+C at its terminal, does not reach
    // the program as well.
    launch.own_process_group = true;
    return launch;
}

Launch watched_by(const std::vector<std::string>& watcher, Launch launch) {
    launch.command.insert(launch.command.begin(), watcher.begin(), watcher.end());
    return launch;
}

std::optional<Outcome> finish(Child& child, std::chrono::milliseconds limit) {
    std::optional<Outcome> ended = child.wait(limit);
    // The result stays empty after the kill, which status_text words as "still running (killed)".
    // Cases also call this just to clean up when a pause never came.
    if (!ended) {
        child.stop();
    }
    return ended;
}

bool catches(const Child& child, int number, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Signal n is bit n - 1 of the mask: SIGTERM, 15, is 1 << 14, or 0x4000.
    const std::uint64_t bit = std::uint64_t{1} << (number - 1);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string status = read_text("/proc/" + std::to_string(child.pid()) + "/status");
        const std::size_t at = status.find("SigCgt:");
        // "SigCgt:" is 7 characters long; stoull skips the tab after it and reads the hexadecimal
        // mask up to the line's end.
        if (at != std::string::npos &&
            (std::stoull(status.substr(at + 7), nullptr, 16) & bit) != 0) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

bool becomes_stopped(const Child& child, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // 'T' is a stop by signal, which SIGCONT ends; a stop under a tracer shows as 't' and does
        // not count.
        if (state_of(child.pid()) == 'T') {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

double cpu_seconds_so_far(const Child& child) {
    const std::vector<std::string> fields = stat_fields(child.pid());
    // The system time is fields[12], so fewer than 13 fields means there is nothing to add up.
    if (fields.size() < 13) {
        return 0;
    }
    const double ticks = std::stod(fields[11]) + std::stod(fields[12]);  // utime and stime
    // With 100 ticks a second, 150 user and 50 system ticks make 2.0 seconds.
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::string status_text(const std::optional<Outcome>& ended) {
    return ended ? "status " + std::to_string(ended->status) : "still running (killed)";
}

std::string stderr_text(const fs::path& err) {
    std::string text = read_text(err);
    // Just one newline is dropped: "a\n" gives "a", while "a\n\n" still counts as several lines.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    if (text.find('\n') != std::string::npos) {
        return "several lines: " + text.substr(0, text.find('\n')) + " ...";
    }
    return text;
}

std::string one_line(const fs::path& err) {
    const std::string text = stderr_text(err);
    // Several lines fail this test too, since stderr_text has then put "several lines: " in front.
    return text.starts_with("starscroll: ") ? "one line"
                                            : "stderr: " + (text.empty() ? "empty" : text);
}

std::string with_dir(std::string text, const fs::path& folder) {
    // Each search starts again from the beginning, so `folder` must not be empty or a part of
    // "DIR", or the loop would not end.
    for (std::size_t at = text.find(folder.string()); at != std::string::npos;
         at = text.find(folder.string())) {
        text.replace(at, folder.string().size(), "DIR");
    }
    return text;
}

std::string listing(const fs::path& folder) {
    std::string names;
    for (const std::string& name : test_support::files_in(folder)) {
        names += (names.empty() ? "" : " ") + name;
    }
    return names.empty() ? "empty" : names;
}

void write_text(const fs::path& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file != nullptr) {
        std::fputs(text.c_str(), file);
        std::fclose(file);
    }
}

fs::path fresh(const std::string& name) {
    fs::path folder = scratch / name;
    // Rows reuse names (every refused run takes "refused"), so what an earlier one left must go
    // before this one looks at the folder.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::string env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one look the same to the caller.
    return value == nullptr ? "" : value;
}

namespace {

std::string refused_run(const std::vector<std::string>& arguments, Output output) {
    const fs::path folder = fresh("refused");
    Launch launch = intro_launch(arguments, folder / "err");
    int given = -1;  // the descriptor of ours it writes to, closed again afterwards
    int ends[2] = {-1, -1};
    switch (output) {
        case Output::null_device:
            break;
        case Output::full_disk:
            // /dev/full opens normally, but each write to it fails with ENOSPC.
            given = ::open("/dev/full", O_WRONLY);
            launch.out = Stream::descriptor(given);
            break;
        case Output::unread_pipe:
            // With the read end closed before the start, a write fails at once instead of waiting
            // for a reader.
            if (::pipe(ends) == 0) {
                ::close(ends[0]);  // the reader is gone
                given = ends[1];
            }
            launch.out = Stream::descriptor(given);
            break;
        case Output::closed:
            launch.out = Stream::closed();
            break;
    }
    Child child(launch);
    const auto ended = finish(child, 20s);
    // Still -1 for the null device and for closed output, where nothing of ours was opened.
    if (given >= 0) {
        ::close(given);
    }
    // Must keep the same form as the expected text that refused() builds, since the runner
    // compares the two as whole strings.
    return stderr_text(folder / "err") + " | " + status_text(ended);
}

}  // namespace

Case refused(Cause cause, std::string name, std::vector<std::string> arguments,
             const std::string& line, int status, Output output) {
    // The lambda owns its copy of the arguments because it runs long after this call has returned.
    return {cause, std::move(name), line + " | status " + std::to_string(status),
            [arguments = std::move(arguments), output] { return refused_run(arguments, output); }};
}

std::string status_for(int number) {
    // The shell's convention for a signal: SIGINT, 2, gives "status 130".
    return "status " + std::to_string(128 + number);
}

std::map<std::string, std::string> terminal_env() {
    return {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}};
}

Launch in_terminal(const test_support::Pty& pty, const std::string& name) {
    Launch launch =
        intro_launch({"--terminal", "--terminal-mode", "symbols"}, scratch / (name + ".err"));
    launch.env = terminal_env();
    // Input and output share the pty, while stderr keeps its file, so messages do not mix with the
    // drawing.
    launch.in = Stream::descriptor(pty.terminal());
    launch.out = Stream::descriptor(pty.terminal());
    return launch;
}

std::map<std::string, std::string> Desktop::env() const {
    // Naming the x11 driver keeps SDL on this server even when the tester's own session offers
    // another, such as Wayland.
    return {{"DISPLAY", server->display()}, {"SDL_VIDEODRIVER", "x11"}};
}

unsigned long Desktop::window() const {
    // --sync waits for a window to match and `timeout` bounds that wait at 20 seconds. The
    // anchored pattern takes only the exact title, and head keeps one id if several match.
    const std::string id = test_support::capture_output(
        "DISPLAY=" + server->display() +
        " timeout 20 xdotool search --sync --onlyvisible --name '^starscroll$' 2>/dev/null | "
        "head -n 1");
    return id.empty() ? 0 : std::stoul(id);
}

std::optional<std::string> no_desktop() {
    if (!test_support::tool_on_path("Xvfb") || !test_support::tool_on_path("xdotool")) {
        // The "skipped:" prefix matters: the runner counts such a row as passed, whatever was
        // expected.
        return "skipped: Xvfb and xdotool are needed";
    }
    return std::nullopt;
}

std::string window_run(const WindowAct& act, std::vector<std::string> arguments,
                       const Stream& out) {
    // Asked before the Desktop exists, because making one already creates its Xvfb.
    if (const auto skipped = no_desktop()) {
        return *skipped;
    }
    Desktop desktop;
    if (!desktop.server->ok()) {
        return "skipped: " + desktop.server->problem();
    }
    const fs::path err = scratch / "window.err";
    Launch launch = intro_launch(std::move(arguments), err);
    launch.env = desktop.env();
    launch.out = out;
    // Declared after the desktop, so it is destroyed first, while the X server is still there.
    Child child(launch);
    return act(desktop, child, err);
}

}  // namespace faults
