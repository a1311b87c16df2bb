// SPDX-License-Identifier: GPL-2.0-or-later
// What every fault case shares: its cause and row, the program under attack started as the cases
// start it, looks at how it ended and what it left, and an X server of a case's own.
#pragma once

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/pty.h"
#include "support/xvfb.h"

namespace faults {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::Child;
using test_support::Launch;
using test_support::Outcome;
using test_support::Stream;

// What a user or the machine does to the program; each is one test, with a file of its cases.
enum class Cause {
    attacked_target,     // another user moves links and folders under a recording
    target,              // what the target's name leads to: a folder, a FIFO, /proc, long names
    signals,             // stop signals, SIGKILL, job control, a hang-up, at awkward moments
    drain,               // a stop request while the encoders finish
    stalled_reader,      // a pipe or a terminal that takes nothing any more
    standard_output,     // standard output closed, full or gone
    command_line,        // options that do not go together
    control_characters,  // control sequences in what the program writes back
    x_server,            // the X server or another client takes the window away
    terminal,            // terminals of sizes nothing could draw, a keyboard that hangs up
    installed_program,   // the video module beside it, the test hooks' variables
    system_limits,       // ulimits on file size, processes and memory
    settings_file,       // a settings file that is a FIFO, a device or without end
    left_temporaries,    // what a run killed without cleaning up left beside its target
};

// The name on the command line and in the test's name.
const char* cause_name(Cause cause);
std::optional<Cause> cause_named(const std::string& name);

struct Case {
    Cause cause;
    std::string name;
    std::string expected;
    std::function<std::string()> observe;  // what happened, in the words of `expected`
};

std::vector<Case> attacked_target_cases();
std::vector<Case> target_cases();
std::vector<Case> signal_cases();
std::vector<Case> drain_cases();
std::vector<Case> stalled_reader_cases();
std::vector<Case> standard_output_cases();
std::vector<Case> command_line_cases();
std::vector<Case> control_character_cases();
std::vector<Case> x_server_cases();
std::vector<Case> terminal_cases();
std::vector<Case> installed_program_cases();
std::vector<Case> system_limit_cases();
std::vector<Case> settings_file_cases();
std::vector<Case> left_temporary_cases();

// ---------------------------------------------------------------------------------------------
// The run's program and folder, set once by the runner.

extern std::string intro;  // the program under attack
extern fs::path scratch;   // this run's own folder

// The program with these arguments as every case starts it: in the scratch (where whatever it
// makes by a relative name lands), in a process group of its own, standard input and output
// /dev/null, stderr into the file `err`.
Launch intro_launch(std::vector<std::string> arguments, const fs::path& err);

// The launch run by `watcher`, a program that runs it and watches it (strace and its options).
Launch watched_by(const std::vector<std::string>& watcher, Launch launch);

// The outcome, or nothing when it did not end in `limit` (it is killed then). The limits are
// ways out of a hang, generous enough for a loaded machine and a sanitised build.
std::optional<Outcome> finish(Child& child, std::chrono::milliseconds limit);

// Whether it has its own handler for `number` by the end of `limit`: from then on a signal is
// a request it answers, not the default end of the process.
bool catches(const Child& child, int number, std::chrono::milliseconds limit = 30s);
bool becomes_stopped(const Child& child, std::chrono::milliseconds limit = 20s);
// The user and system time all its threads have taken so far.
double cpu_seconds_so_far(const Child& child);

// ---------------------------------------------------------------------------------------------
// What a case reports.

std::string status_text(const std::optional<Outcome>& ended);
// stderr as the user saw it: one line, or how many there were.
std::string stderr_text(const fs::path& err);
// "one line" when stderr holds the program's one line, else what it holds.
std::string one_line(const fs::path& err);
// `text` with `folder` written as DIR, so an expected line does not depend on the scratch.
std::string with_dir(std::string text, const fs::path& folder);
// The names in `folder`, or "empty".
std::string listing(const fs::path& folder);

void write_text(const fs::path& path, const std::string& text);
// A new, empty folder of that name in the scratch.
fs::path fresh(const std::string& name);
std::string env_or_empty(const char* name);

// ---------------------------------------------------------------------------------------------
// Rows many causes share.

// Where a refused run's standard output goes.
enum class Output { null_device, full_disk, unread_pipe, closed };

// A command line that is refused: its one line on stderr and its status, at once.
Case refused(Cause cause, std::string name, std::vector<std::string> arguments,
             const std::string& line, int status, Output output = Output::null_device);

// Every signal whose default would end the program: each is a stop request, ending the run with
// the status the shell reports for it.
struct StopSignal {
    int number;
    const char* name;
};
inline constexpr StopSignal stop_signals[] = {
    {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGTERM, "SIGTERM"},
    {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"}, {SIGVTALRM, "SIGVTALRM"},
    {SIGPROF, "SIGPROF"}, {SIGXCPU, "SIGXCPU"},
};
std::string status_for(int number);

// ---------------------------------------------------------------------------------------------
// The terminal: a pty of the case's own (support/pty.h).

std::map<std::string, std::string> terminal_env();
// The program drawing in symbols mode on `pty`, its stderr in the scratch file `name`.err.
Launch in_terminal(const test_support::Pty& pty, const std::string& name);

// ---------------------------------------------------------------------------------------------
// A window on an X server of the case's own.

struct Desktop {
    std::unique_ptr<test_support::Xvfb> server = std::make_unique<test_support::Xvfb>();
    std::map<std::string, std::string> env() const;
    // The intro's window id, once it is mapped; 0 when none came.
    unsigned long window() const;
};

// Why a window case cannot run here, if it cannot.
std::optional<std::string> no_desktop();

// What `act` saw of the program run with these arguments in a window of a desktop of its own,
// its standard output `out`, its stderr in the file it is given.
using WindowAct = std::function<std::string(Desktop&, Child&, const fs::path& err)>;
std::string window_run(const WindowAct& act, std::vector<std::string> arguments,
                       const Stream& out = Stream::null_device());

}  // namespace faults
