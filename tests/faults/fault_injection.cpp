// SPDX-License-Identifier: GPL-2.0-or-later
// The fault-injection run: the built program attacked as a hostile user and a hostile machine
// would (bad names, swapped links, signals at awkward moments, stalled readers, closed
// descriptors, a dying X server), one case a row, printed as a table of what was expected and
// what was observed. `fault_injection INTRO [CAUSE...]` runs the cases of those causes (all
// without any) and fails when a row does not match.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/program_runner.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::capture_output;
using test_support::read_text;
using test_support::tool_on_path;

namespace {

std::string intro;  // the program under attack
fs::path scratch;   // this run's own folder

void write_text(const fs::path& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file != nullptr) {
        std::fputs(text.c_str(), file);
        std::fclose(file);
    }
}

// Control characters spelled out, so the table itself is safe to print.
std::string visible(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

// ---------------------------------------------------------------------------------------------
// Running the program with exactly the descriptors a case needs.

constexpr int closed = -1;  // a standard descriptor left closed
constexpr uid_t nobody = 65534;

struct Launch {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> env;
    int in = -2;  // -2: /dev/null; closed; or a descriptor of ours
    int out = -2;
    fs::path err;                                     // stderr goes to this file
    std::string program = {};                         // another build or copy than `intro`
    std::vector<std::pair<int, rlim_t>> limits = {};  // setrlimit's, for the program alone
    bool as_nobody = false;  // run as user nobody, whose process limit root's runs do not share
};

// `watcher`, when given, is a program that runs it and watches it (strace and its options).
pid_t start(const Launch& launch, const std::vector<std::string>& watcher = {}) {
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    ::setpgid(0, 0);  // signals meant for it reach no test
    // Whatever a case makes by a relative name (a refusal that failed) lands in the scratch.
    if (::chdir(scratch.c_str()) != 0) {
        ::_exit(126);
    }
    for (const auto& [name, value] : launch.env) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    const int null_in = ::open("/dev/null", O_RDONLY);
    const int null_out = ::open("/dev/null", O_WRONLY);
    const int err = ::open(launch.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = launch.in == -2 ? null_in : launch.in;
    const int out = launch.out == -2 ? null_out : launch.out;
    // Onto descriptors above 2 first, so that none is overwritten before it is used.
    const int in_copy = in >= 0 ? ::fcntl(in, F_DUPFD, 10) : -1;
    const int out_copy = out >= 0 ? ::fcntl(out, F_DUPFD, 10) : -1;
    const int err_copy = ::fcntl(err, F_DUPFD, 10);
    for (const auto& [from, to] : {std::pair{in_copy, 0}, {out_copy, 1}, {err_copy, 2}}) {
        if (from >= 0) {
            ::dup2(from, to);
        } else {
            ::close(to);
        }
    }
    for (int fd = 3; fd < 1024; ++fd) {
        ::close(fd);
    }
    for (const auto& [resource, limit] : launch.limits) {
        const rlimit value{limit, limit};
        if (::setrlimit(resource, &value) != 0) {
            ::_exit(125);
        }
    }
    if (launch.as_nobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
        ::_exit(125);
    }
    std::vector<char*> argv;
    argv.reserve(watcher.size() + 1 + launch.arguments.size() + 1);
    for (const std::string& word : watcher) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    const std::string& program = launch.program.empty() ? intro : launch.program;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : launch.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

struct Ended {
    int status = -1;         // the exit status, or 128 + the signal that killed it
    double cpu_seconds = 0;  // user and system time of all its threads
};

// The outcome, or nothing when it did not end in `limit` (it is killed then). The limits are
// ways out of a hang, generous enough for a loaded machine and a sanitised build.
std::optional<Ended> finish(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(5ms);
    }
    Ended ended;
    ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ended.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return ended;
}

// The fields of /proc/PID/stat after the name, from the state on.
std::vector<std::string> stat_fields(pid_t pid) {
    const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = stat.rfind(')');
    std::vector<std::string> fields;
    if (paren == std::string::npos) {
        return fields;
    }
    std::size_t at = paren + 2;
    while (at < stat.size()) {
        const std::size_t end = std::min(stat.find(' ', at), stat.size());
        fields.push_back(stat.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

char state_of(pid_t pid) {
    const std::vector<std::string> fields = stat_fields(pid);
    return fields.empty() || fields[0].empty() ? '?' : fields[0][0];
}

// The user and system time all its threads have taken so far.
double cpu_seconds_so_far(pid_t pid) {
    const std::vector<std::string> fields = stat_fields(pid);
    if (fields.size() < 13) {
        return 0;
    }
    const double ticks = std::stod(fields[11]) + std::stod(fields[12]);  // utime and stime
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Whether it has its own handler for `number` by the end of `limit`: from then on a signal is
// a request it answers, not the default end of the process.
bool catches(pid_t pid, int number, std::chrono::milliseconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const std::uint64_t bit = std::uint64_t{1} << (number - 1);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string status = read_text("/proc/" + std::to_string(pid) + "/status");
        const std::size_t at = status.find("SigCgt:");
        if (at != std::string::npos &&
            (std::stoull(status.substr(at + 7), nullptr, 16) & bit) != 0) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

bool becomes_stopped(pid_t pid, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (state_of(pid) == 'T') {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

std::string status_text(const std::optional<Ended>& ended) {
    return ended ? "status " + std::to_string(ended->status) : "still running (killed)";
}

// stderr as the user saw it: one line, or how many there were.
std::string stderr_text(const fs::path& err) {
    std::string text = read_text(err);
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    if (text.find('\n') != std::string::npos) {
        return "several lines: " + text.substr(0, text.find('\n')) + " ...";
    }
    return text;
}

fs::path fresh(const std::string& name) {
    fs::path folder = scratch / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::string listing(const fs::path& folder) {
    std::string names;
    for (const std::string& name : test_support::files_in(folder)) {
        names += (names.empty() ? "" : " ") + name;
    }
    return names.empty() ? "empty" : names;
}

// ---------------------------------------------------------------------------------------------
// A terminal of the test's own: a pty whose output is read (and thrown away) by a thread, or
// left unread, so that the program's writes stall as they do on a stopped terminal client.

// Whether the terminal of `fd` (either side of a pty) is in raw mode by the end of `limit`: the
// program has taken it, so it is under way.
bool becomes_raw(int fd, std::chrono::milliseconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        termios now{};
        if (::tcgetattr(fd, &now) == 0 && (now.c_lflag & ICANON) == 0) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

class Pty {
  public:
    explicit Pty(bool read_output = true, winsize size = {30, 100, 0, 0}) {
        ::openpty(&master_, &slave_, nullptr, nullptr, &size);
        ::tcgetattr(slave_, &before_);
        if (read_output) {
            reader_ = std::thread([this] {
                char bytes[4096];
                while (!done_) {
                    if (paused_) {
                        std::this_thread::sleep_for(5ms);
                        continue;
                    }
                    pollfd watched{master_, POLLIN, 0};
                    if (::poll(&watched, 1, 50) == 1 && ::read(master_, bytes, sizeof bytes) <= 0) {
                        return;
                    }
                }
            });
        }
    }
    ~Pty() {
        done_ = true;
        if (reader_.joinable()) {
            reader_.join();
        }
        ::close(master_);
        ::close(slave_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int slave() const { return slave_; }
    std::string name() const { return ::ttyname(slave_); }
    // The client stops reading, now, and what the terminal holds for it is filled, so that the
    // program's next write stalls at once, as on a client that stopped reading long ago.
    void stop_reading() {
        paused_ = true;
        std::this_thread::sleep_for(100ms);  // the reader's last poll is over
        fill();
    }
    void fill() const {
        const int flags = ::fcntl(slave_, F_GETFL);
        ::fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
        const std::string bytes(4096, '.');
        while (::write(slave_, bytes.data(), bytes.size()) > 0) {
        }
        ::fcntl(slave_, F_SETFL, flags);
    }
    bool becomes_raw() const { return ::becomes_raw(slave_); }
    void type(const std::string& bytes) const {
        [[maybe_unused]] const ssize_t ignored = ::write(master_, bytes.data(), bytes.size());
    }
    // Whether the line settings are those the program found, or raw ones.
    std::string settings() const {
        termios now{};
        ::tcgetattr(slave_, &now);
        if (now.c_lflag == before_.c_lflag && now.c_iflag == before_.c_iflag &&
            now.c_oflag == before_.c_oflag) {
            return "as before";
        }
        return (now.c_lflag & ICANON) == 0 ? "raw" : "changed";
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    termios before_{};
    std::atomic<bool> done_{false};
    std::atomic<bool> paused_{false};
    std::thread reader_;
};

std::map<std::string, std::string> terminal_env() {
    return {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}};
}

// ---------------------------------------------------------------------------------------------
// A window on an X server of the case's own.

struct Desktop {
    std::unique_ptr<test_support::Xvfb> server = std::make_unique<test_support::Xvfb>();
    std::map<std::string, std::string> env() const {
        return {{"DISPLAY", server->display()}, {"SDL_VIDEODRIVER", "x11"}};
    }
    // The intro's window id, once it is mapped; 0 when none came.
    unsigned long window() const {
        const std::string id =
            capture_output("DISPLAY=" + server->display() +
                           " timeout 20 xdotool search --sync --onlyvisible --name '^starscroll$' "
                           "2>/dev/null | head -n 1");
        return id.empty() ? 0 : std::stoul(id);
    }
};

std::optional<std::string> no_desktop() {
    if (!tool_on_path("Xvfb") || !tool_on_path("xdotool")) {
        return "skipped: Xvfb and xdotool are needed";
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// The cases.

struct Case {
    int cause;
    std::string name;
    std::string expected;
    std::function<std::string()> observe;
};

// A bad command line: its one line on stderr and its status, at once.
Case refused(std::string name, const std::vector<std::string>& arguments, const std::string& line,
             int status, int out = -2) {
    std::string expected = line + " | status " + std::to_string(status);
    return {7, std::move(name), expected, [arguments, out] {
                const fs::path folder = fresh("refused");
                Launch launch{arguments, {}, -2, out, folder / "err"};
                const auto ended = finish(start(launch), 20s);
                return stderr_text(folder / "err") + " | " + status_text(ended);
            }};
}

std::string swapped_link_case() {
    const fs::path folder = fresh("swapped-link");
    const fs::path victim = folder / "victim";
    write_text(victim, "precious\n");
    ::chmod(victim.c_str(), 0600);
    Launch launch{
        {"--record", (folder / "out.mp4").string(), "--frames", "30", "--scale", "1", "--quiet"},
        {{"STARSCROLL_TEST_NAMED_TEMPORARY", "1"}, {"STARSCROLL_TEST_STOP_AFTER_TEMPORARY", "1"}},
        -2,
        -2,
        scratch / "swapped-link.err"};
    const pid_t pid = start(launch);
    if (!becomes_stopped(pid)) {
        finish(pid, 60s);
        return "never paused after making its temporary file";
    }
    // The other user's move: a link to the victim renamed over the temporary name.
    for (const std::string& name : test_support::files_in(folder)) {
        if (name.starts_with(".starscroll-")) {
            fs::create_symlink(victim, folder / "link");
            fs::rename(folder / "link", folder / name);
        }
    }
    ::kill(pid, SIGCONT);
    const auto ended = finish(pid, 60s);
    return std::string(read_text(victim) == "precious\n" ? "victim unchanged" : "victim written") +
           ", out.mp4 " + (fs::exists(folder / "out.mp4") ? "made" : "absent") + ", " +
           status_text(ended);
}

std::string nameless_while_recording_case() {
    const fs::path folder = fresh("nameless");
    Launch launch{
        {"--record", (folder / "out.mp4").string(), "--frames", "30", "--scale", "1", "--quiet"},
        {{"STARSCROLL_TEST_STOP_AFTER_TEMPORARY", "1"}},
        -2,
        -2,
        scratch / "nameless.err"};
    const pid_t pid = start(launch);
    if (!becomes_stopped(pid)) {
        finish(pid, 60s);
        return "never paused after making its file";
    }
    const std::string during = listing(folder);
    ::kill(pid, SIGCONT);
    const auto ended = finish(pid, 60s);
    return "folder while recording: " + during + "; after: " + listing(folder) + ", " +
           status_text(ended);
}

std::string killed_leaves_nothing_case() {
    const fs::path folder = fresh("killed");
    Launch launch{{"--record", (folder / "out.y4m").string(), "--frames", "100000", "--quiet"},
                  {},
                  -2,
                  -2,
                  scratch / "killed.err"};
    const pid_t pid = start(launch);
    catches(pid, SIGINT);  // its handlers are set just before it starts recording
    std::this_thread::sleep_for(700ms);
    ::kill(pid, SIGKILL);
    finish(pid, 30s);
    return "folder: " + listing(folder);
}

std::string long_name_case() {
    const fs::path folder = fresh("long-name");
    const std::string name = std::string(251, 'n') + ".gif";  // 255 bytes, the most a name may be
    Launch launch{{"--record", (folder / name).string(), "--frames", "10", "--quiet"},
                  {},
                  -2,
                  -2,
                  scratch / "long-name.err"};
    const auto ended = finish(start(launch), 60s);
    return std::string(fs::exists(folder / name) ? "written" : "not written") + ", " +
           status_text(ended);
}

std::string directory_target_case() {
    const fs::path folder = fresh("directory-target");
    fs::create_directory(folder / "taken.gif");
    Launch launch{{"--record", (folder / "taken.gif").string(), "--frames", "1000000000"},
                  {},
                  -2,
                  -2,
                  folder / "err"};
    const auto ended = finish(start(launch), 30s);
    std::string line = stderr_text(folder / "err");
    if (const std::size_t at = line.find(folder.string()); at != std::string::npos) {
        line.replace(at, folder.string().size(), "DIR");
    }
    return line + " | " + status_text(ended);
}

// Every signal whose default would end the program, with the status the shell would report for
// it: each is a stop request.
struct StopSignal {
    int number;
    const char* name;
};
constexpr StopSignal stop_signals[] = {
    {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGTERM, "SIGTERM"},
    {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"}, {SIGVTALRM, "SIGVTALRM"},
    {SIGPROF, "SIGPROF"}, {SIGXCPU, "SIGXCPU"},
};

std::string status_for(int number) {
    return "status " + std::to_string(128 + number);
}

// "one line" when stderr holds the program's one line, else what it holds.
std::string one_line(const fs::path& err) {
    const std::string text = stderr_text(err);
    return text.starts_with("starscroll: ") ? "one line"
                                            : "stderr: " + (text.empty() ? "empty" : text);
}

// A video recording held just before its encoders' drain, then let go, with one Ctrl+C at that
// moment or without: how it ended and the processor time it took from there.
struct Drain {
    bool held = false;
    std::optional<Ended> ended;
    double cpu_seconds = 0;
};

Drain drain_run(const fs::path& folder, bool interrupted) {
    const fs::path target = folder / "out.webm";
    write_text(target, "old\n");
    Launch launch{{"--record", target.string(), "--frames", "400", "--quiet"},
                  {{"STARSCROLL_TEST_STOP_BEFORE_DRAIN", "1"}},
                  -2,
                  -2,
                  folder / "err"};
    const pid_t pid = start(launch);
    Drain drain;
    drain.held = becomes_stopped(pid, 120s);
    if (!drain.held) {
        finish(pid, 120s);
        return drain;
    }
    const double before = cpu_seconds_so_far(pid);
    if (interrupted) {
        ::kill(pid, SIGINT);
    }
    ::kill(pid, SIGCONT);
    drain.ended = finish(pid, 120s);
    drain.cpu_seconds = drain.ended ? drain.ended->cpu_seconds - before : 0;
    return drain;
}

std::string interrupted_drain_case() {
    const Drain whole = drain_run(fresh("drain-whole"), false);
    const fs::path folder = fresh("drain");
    const Drain cut = drain_run(folder, true);
    if (!whole.held || !cut.held) {
        return "never paused before the encoders' drain";
    }
    if (!whole.ended || whole.ended->status != 0) {
        return "the drain without Ctrl+C: " + status_text(whole.ended);
    }
    // The encoders still have most of the recording before them: a drain that went on after the
    // Ctrl+C would take about as long as the whole one.
    char spent[96];
    std::snprintf(spent, sizeof spent,
                  " after %.2f s of the whole drain's %.2f s of processor time", cut.cpu_seconds,
                  whole.cpu_seconds);
    return std::string(read_text(folder / "out.webm") == "old\n" ? "old file kept"
                                                                 : "old file replaced") +
           ", " + status_text(cut.ended) +
           (cut.ended && cut.cpu_seconds < whole.cpu_seconds / 2
                ? " after under half the whole drain's processor time"
                : spent) +
           ", credit " +
           (read_text(folder / "err").find("Tolvane") == std::string::npos ? "not printed"
                                                                           : "printed");
}

// A GIF, a Y4M stream or a PNG sequence held just before its encoders' drain, then let go with
// the stop request `number` waiting. The file it would have replaced stays as it was; of a
// sequence, whose pictures are files of their own, every one there is whole and no temporary
// file is left.
std::string drain_stopped_case(const std::string& target_name, int number) {
    const fs::path folder = fresh("drain-stopped");
    const bool sequence = target_name.find('%') != std::string::npos;
    if (!sequence) {
        write_text(folder / target_name, "old\n");
    }
    const fs::path out = scratch / "drain-stopped.out";
    const int credit = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Launch launch{{"--record", (folder / target_name).string(), "--frames", "150", "--quiet"},
                  {{"STARSCROLL_TEST_STOP_BEFORE_DRAIN", "1"}},
                  -2,
                  credit,
                  scratch / "drain-stopped.err"};
    const pid_t pid = start(launch);
    ::close(credit);
    if (!becomes_stopped(pid, 120s)) {
        finish(pid, 120s);
        return "never paused before the encoders' drain";
    }
    ::kill(pid, number);
    ::kill(pid, SIGCONT);
    const auto ended = finish(pid, 120s);
    std::string files;
    if (sequence) {
        files = "pictures whole";
        for (const std::string& name : test_support::files_in(folder)) {
            if (!read_text(folder / name).starts_with("\x89PNG\r\n\x1a\n")) {
                files = "not a whole picture: " + name;
            }
        }
    } else {
        files = read_text(folder / target_name) == "old\n" ? "old file kept" : "old file replaced";
    }
    const fs::path err = scratch / "drain-stopped.err";
    return files + ", " + one_line(err) + ", " + status_text(ended) + ", credit " +
           (read_text(out).find("Tolvane") == std::string::npos ? "not printed" : "printed");
}

std::string stalled_pipe_case() {
    int ends[2];
    if (::pipe(ends) != 0) {
        return "no pipe";
    }
    const fs::path err = scratch / "stalled-pipe.err";
    Launch launch{{"--record", "-", "--frames", "100000", "--quiet"}, {}, -2, ends[1], err};
    const pid_t pid = start(launch);
    ::close(ends[1]);
    catches(pid, SIGINT);
    std::this_thread::sleep_for(1s);  // long since stalled: nobody reads the pipe
    ::kill(pid, SIGINT);
    const auto ended = finish(pid, 30s);
    ::close(ends[0]);
    return status_text(ended) + " after one SIGINT";
}

// The program drawing in symbols mode on `pty`, its stderr in the scratch file `name`.err.
pid_t start_in_terminal(const Pty& pty, const std::string& name) {
    return start({{"--terminal", "--terminal-mode", "symbols"},
                  terminal_env(),
                  pty.slave(),
                  pty.slave(),
                  scratch / (name + ".err")});
}

std::string stalled_terminal_case() {
    const Pty pty(false);  // nobody reads it
    const pid_t pid = start_in_terminal(pty, "stalled-terminal");
    pty.becomes_raw();
    std::this_thread::sleep_for(1s);  // its writes long since stalled
    ::kill(pid, SIGINT);
    // Apart, since two signals of a kind that come before it runs again count as one.
    std::this_thread::sleep_for(500ms);
    ::kill(pid, SIGINT);
    const auto ended = finish(pid, 30s);
    return status_text(ended) + " after two SIGINTs, line settings " + pty.settings();
}

// A recording into folders it has to make, ended by `number` well into it.
std::string signalled_recorder_case(int number) {
    const fs::path folder = fresh("signalled-recorder");
    const fs::path err = scratch / "signalled-recorder.err";
    Launch launch{{"--record", (folder / "made" / "deeper" / "out.y4m").string(), "--frames",
                   "100000", "--quiet"},
                  {},
                  -2,
                  -2,
                  err};
    const pid_t pid = start(launch);
    catches(pid, SIGINT);  // under way: the recording has begun
    std::this_thread::sleep_for(500ms);
    ::kill(pid, number);
    const auto ended = finish(pid, 30s);
    return status_text(ended) + ", " + one_line(err) + ", folder " + listing(folder);
}

// The terminal stopped from the shell just as its client stops reading, so that handing it back
// stalls, then two SIGINTs: the program must not stop itself after them, or nothing could end it.
std::string stopped_unread_terminal_case() {
    Pty pty;
    const pid_t pid = start_in_terminal(pty, "stopped-unread");
    pty.becomes_raw();
    std::this_thread::sleep_for(500ms);  // drawing
    pty.stop_reading();
    ::kill(pid, SIGTSTP);
    std::this_thread::sleep_for(500ms);
    ::kill(pid, SIGINT);
    std::this_thread::sleep_for(500ms);
    ::kill(pid, SIGINT);
    const auto ended = finish(pid, 30s);
    return status_text(ended) + " after SIGTSTP and two SIGINTs, line settings " + pty.settings();
}

// A recording whose progress bar goes to a terminal that takes nothing, then `sigints` SIGINTs:
// neither the bar nor the lines after it may hold the program.
std::string stalled_progress_bar_case(int sigints) {
    const Pty pty(false);
    pty.fill();
    const fs::path folder = fresh("stalled-bar");
    Launch launch{
        {"--record", (folder / "out.y4m").string(), "--frames", "100000"}, {}, -2, -2, pty.name()};
    const pid_t pid = start(launch);
    catches(pid, SIGINT);
    std::this_thread::sleep_for(1s);  // the bar's first write long since stalled
    for (int i = 0; i < sigints; ++i) {
        ::kill(pid, SIGINT);
        std::this_thread::sleep_for(500ms);
    }
    const auto ended = finish(pid, 30s);
    return status_text(ended) + ", folder " + listing(folder);
}

// The order in which the program sets things up, as strace sees it: whether its handler for
// SIGQUIT is in place before it makes a folder or starts a thread, so a signal in the first
// moment never finds the default (a core dump, the folder left behind).
std::string handlers_first_case() {
    if (!tool_on_path("strace")) {
        return "skipped: strace is needed";
    }
    const fs::path folder = fresh("handlers-first");
    const fs::path trace = scratch / "handlers-first.trace";
    Launch launch{{"--record", (folder / "made" / "out.y4m").string(), "--frames", "2", "--quiet"},
                  {},
                  -2,
                  -2,
                  scratch / "handlers-first.err"};
    const pid_t pid = start(launch, {"strace", "-f", "-e", "trace=rt_sigaction,mkdir,clone,clone3",
                                     "-o", trace.string()});
    finish(pid, 60s);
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

// The terminal run told twice by `number`: the terminal back as it was, the signal's status.
std::string signalled_terminal_case(int number) {
    const Pty pty;
    const pid_t pid = start_in_terminal(pty, "signalled-terminal");
    pty.becomes_raw();
    ::kill(pid, number);
    std::this_thread::sleep_for(500ms);  // apart: two of a kind at once count as one
    ::kill(pid, number);
    const auto ended = finish(pid, 30s);
    return status_text(ended) + ", line settings " + pty.settings();
}

std::string hang_up_terminal_case() {
    const Pty pty;
    const pid_t pid = start_in_terminal(pty, "hang-up-terminal");
    pty.becomes_raw();
    ::kill(pid, SIGHUP);
    const auto ended = finish(pid, 30s);
    return status_text(ended) + ", line settings " + pty.settings();
}

// A terminal that claims a size nothing could draw; the program draws what it can, and Esc ends
// it as always.
std::string huge_terminal_case(winsize size, const std::string& mode) {
    const Pty pty(true, size);
    const pid_t pid = start({{"--terminal", "--terminal-mode", mode},
                             terminal_env(),
                             pty.slave(),
                             pty.slave(),
                             scratch / "huge-terminal.err"});
    if (!pty.becomes_raw()) {
        const auto ended = finish(pid, 1s);
        return "never took the terminal, " + status_text(ended) + ": " +
               stderr_text(scratch / "huge-terminal.err");
    }
    std::this_thread::sleep_for(1s);  // drawing
    pty.type("\x1b");
    const auto ended = finish(pid, 60s);
    return status_text(ended) + ", line settings " + pty.settings();
}

// The picture on the terminal, keys from /dev/null: the terminal drawn on must not echo what is
// typed into it.
std::string drawn_terminal_case() {
    const Pty pty;
    const pid_t pid = start({{"--terminal", "--terminal-mode", "symbols", "--frames", "140"},
                             terminal_env(),
                             -2,
                             pty.slave(),
                             scratch / "drawn-terminal.err"});
    const bool raw = pty.becomes_raw();
    const auto ended = finish(pid, 60s);
    return std::string(raw ? "raw while drawing" : "echoing while drawing") + ", " +
           status_text(ended) + ", line settings " + pty.settings();
}

// A screenshot saved in a pictures folder whose name holds an OSC sequence (which would change an
// xterm's title): its line spells the name out.
std::string screenshot_line_case() {
    const fs::path home = fresh("screenshot");
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config/user-dirs.dirs")
        << "XDG_PICTURES_DIR=\"$HOME/shots\x1b]0;pwned\x07\"\n";
    if (const auto skipped = no_desktop()) {
        return *skipped;
    }
    Desktop desktop;
    if (!desktop.server->ok()) {
        return "skipped: " + desktop.server->problem();
    }
    const fs::path err = scratch / "screenshot.err";
    auto env = desktop.env();
    env["HOME"] = home.string();
    env["XDG_CONFIG_HOME"] = (home / ".config").string();
    Launch launch{{}, env, -2, -2, err};
    const pid_t pid = start(launch, {});
    const unsigned long window = desktop.window();
    if (window == 0) {
        finish(pid, 1s);
        return "no window";
    }
    capture_output("DISPLAY=" + desktop.server->display() + " xdotool key --window " +
                   std::to_string(window) + " Print");
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (read_text(err).find("saved as") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    ::kill(pid, SIGTERM);
    std::this_thread::sleep_for(500ms);
    ::kill(pid, SIGTERM);
    finish(pid, 30s);
    const std::string text = read_text(err);
    if (text.find("saved as") == std::string::npos) {
        return "no screenshot line: " + stderr_text(err);
    }
    return text.find('\x1b') == std::string::npos &&
                   text.find("shots\\e]0;pwned\\x07") != std::string::npos
               ? "the folder's name spelled out"
               : "the folder's name raw";
}

std::string window_case(const std::function<std::string(Desktop&, pid_t, const fs::path&)>& act,
                        std::vector<std::string> arguments, int out = -2) {
    if (const auto skipped = no_desktop()) {
        return *skipped;
    }
    Desktop desktop;
    if (!desktop.server->ok()) {
        return "skipped: " + desktop.server->problem();
    }
    const fs::path err = scratch / "window.err";
    Launch launch{std::move(arguments), desktop.env(), -2, out, err};
    const pid_t pid = start(launch);
    return act(desktop, pid, err);
}

std::string tstp_case() {
    const Pty pty;
    const pid_t pid = start_in_terminal(pty, "tstp");
    pty.becomes_raw();
    ::kill(pid, SIGTSTP);
    const bool stopped = becomes_stopped(pid);
    const std::string while_stopped = pty.settings();
    ::kill(pid, SIGCONT);
    pty.becomes_raw();
    const std::string continued = pty.settings();
    pty.type("\x1b");
    const auto ended = finish(pid, 30s);
    return std::string(stopped ? "stopped" : "not stopped") + " with line settings " +
           while_stopped + ", continued " + continued + ", Esc then " + status_text(ended);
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
    std::optional<Ended> ended;
    long waits_and_reads = -1;
};

// The terminal run of 210 frames with a keyboard of its own, a pty that hangs up once the run
// has it in raw mode when `hang_up` says so, under strace.
WatchedRun terminal_run_under_strace(bool hang_up) {
    const Pty screen;
    int master = -1;
    int keyboard = -1;
    ::openpty(&master, &keyboard, nullptr, nullptr, nullptr);
    const fs::path counts = scratch / (hang_up ? "hung-up.counts" : "kept.counts");
    Launch launch{{"--terminal", "--terminal-mode", "symbols", "--frames", "210"},
                  terminal_env(),
                  keyboard,
                  screen.slave(),
                  scratch / "keyboard-hung-up.err"};
    const pid_t pid = start(launch, {"strace", "-f", "-c", "-U", "calls,name", "-e", watched_calls,
                                     "-o", counts.string()});
    ::close(keyboard);
    if (hang_up) {
        becomes_raw(master);
        ::close(master);  // the keyboard's side hangs up
    }
    WatchedRun run;
    run.ended = finish(pid, 120s);
    if (!hang_up) {
        ::close(master);
    }
    run.waits_and_reads = waits_and_reads(counts);
    return run;
}

// The same run with the keyboard kept is the measure: a hang-up must not make the program
// wait or read more often, whatever the machine's speed or load.
std::string keyboard_hung_up_case() {
    if (!tool_on_path("strace")) {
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

// The writing end of a pipe whose reader is gone.
int closed_pipe() {
    int ends[2] = {-1, -1};
    if (::pipe(ends) == 0) {
        ::close(ends[0]);
    }
    return ends[1];
}

// ---------------------------------------------------------------------------------------------
// The video module, the target's folder, what is under the target's name, and the system's
// limits.

// `text` with `folder` written as DIR, so an expected line does not depend on the scratch.
std::string with_dir(std::string text, const fs::path& folder) {
    for (std::size_t at = text.find(folder.string()); at != std::string::npos;
         at = text.find(folder.string())) {
        text.replace(at, folder.string().size(), "DIR");
    }
    return text;
}

std::string env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? "" : value;
}

// The program copied into DIR/bin, as an installed one would be, with `module` (when given)
// beside it as its video module, set up by `prepare`; then a video recorded with it. A planted
// module leaves DIR/mark when any of its code runs.
std::string copied_program_case(const std::string& module,
                                const std::function<void(const fs::path&)>& prepare = {}) {
    const fs::path folder = fresh("copied-program");
    fs::create_directories(folder / "bin");
    fs::copy_file(intro, folder / "bin" / "starscroll");
    const fs::path beside = folder / "bin" / "starscroll-video.so";
    if (!module.empty()) {
        fs::copy_file(module, beside);
        ::chmod(beside.c_str(), 0755);
    }
    if (prepare) {
        prepare(beside);
    }
    Launch launch{{"--record", (folder / "out.mp4").string(), "--frames", "10", "--quiet"},
                  {{"FAULTS_PLANTED_MARK", (folder / "mark").string()}},
                  -2,
                  -2,
                  folder / "err"};
    launch.program = (folder / "bin" / "starscroll").string();
    const auto ended = finish(start(launch), 120s);
    std::string line = with_dir(stderr_text(folder / "err"), folder);
    if (const std::size_t at = line.find(" beside the program"); at != std::string::npos) {
        line.erase(at);  // where the installed folder is depends on the system
    }
    std::string seen = fs::exists(folder / "mark") ? "its code ran, " : "";
    seen += line.empty() ? "" : line + " | ";
    seen += status_text(ended);
    if (fs::exists(folder / "out.mp4")) {
        seen += ", video written";
    }
    return seen;
}

std::string planted_module_case(bool owned_by_nobody) {
    const std::string planted = env_or_empty("FAULTS_PLANTED_MODULE");
    if (planted.empty()) {
        return "skipped: FAULTS_PLANTED_MODULE names no planted module";
    }
    return copied_program_case(planted, [owned_by_nobody](const fs::path& beside) {
        if (owned_by_nobody && ::chown(beside.c_str(), nobody, nobody) != 0) {
            std::perror("chown");
        }
    });
}

std::string genuine_module_case(const std::function<void(const fs::path&)>& damage) {
    const std::string module = env_or_empty("FAULTS_VIDEO_MODULE");
    if (module.empty()) {
        return "skipped: FAULTS_VIDEO_MODULE names no video module";
    }
    return copied_program_case(module, damage);
}

// The target's folder moved away and a link to another folder put in its place while the
// recording runs: the other folder's file of that name is the victim.
std::string swapped_folder_case() {
    const fs::path folder = fresh("swapped-folder");
    fs::create_directories(folder / "out");
    fs::create_directories(folder / "victim");
    write_text(folder / "victim" / "x.gif", "precious\n");
    Launch launch{{"--record", (folder / "out" / "x.gif").string(), "--frames", "30", "--quiet"},
                  {{"STARSCROLL_TEST_STOP_AFTER_TEMPORARY", "1"}},
                  -2,
                  -2,
                  folder / "err"};
    const pid_t pid = start(launch);
    if (!becomes_stopped(pid)) {
        finish(pid, 60s);
        return "never paused after making its file";
    }
    fs::rename(folder / "out", folder / "moved");
    fs::create_directory_symlink(folder / "victim", folder / "out");
    ::kill(pid, SIGCONT);
    const auto ended = finish(pid, 60s);
    const bool landed = read_text(folder / "moved" / "x.gif").starts_with("GIF89a");
    return std::string(read_text(folder / "victim" / "x.gif") == "precious\n" ? "victim unchanged"
                                                                              : "victim replaced") +
           ", " + (landed ? "the recording in the folder it started in" : "no recording there") +
           ", " + status_text(ended);
}

std::string killed_before_its_folders_case() {
    const fs::path folder = fresh("killed-folders");
    Launch launch{{"--record", (folder / "new" / "deeper" / "out.y4m").string(), "--frames",
                   "100000", "--quiet"},
                  {},
                  -2,
                  -2,
                  scratch / "killed-folders.err"};
    const pid_t pid = start(launch);
    catches(pid, SIGINT);
    std::this_thread::sleep_for(700ms);
    ::kill(pid, SIGKILL);
    finish(pid, 30s);
    return "folder: " + listing(folder);
}

// A FIFO as the target, with a reader waiting when `read` says so: what the reader got, and
// whether the FIFO is still one afterwards.
std::string fifo_case(const std::string& name, bool read) {
    const fs::path folder = fresh("fifo");
    const fs::path fifo = folder / name;
    ::mkfifo(fifo.c_str(), 0600);
    std::string got;
    std::atomic<bool> run_ended{false};
    std::thread reader;
    if (read) {
        // Open before the program starts, without waiting for a writer; read until the writer
        // is gone, or until the program has ended without ever writing (it replaced the FIFO).
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        reader = std::thread([&, fd] {
            char bytes[65536];
            for (;;) {
                pollfd watched{fd, POLLIN, 0};
                const bool ready = ::poll(&watched, 1, 100) == 1;
                const ssize_t n = ready ? ::read(fd, bytes, sizeof bytes) : -1;
                if (n > 0) {
                    got.append(bytes, static_cast<std::size_t>(n));
                } else if ((n == 0 && (!got.empty() || run_ended)) || (run_ended && !ready)) {
                    break;
                } else if (n == 0) {
                    std::this_thread::sleep_for(10ms);  // no writer yet
                }
            }
            ::close(fd);
        });
    }
    Launch launch{
        {"--record", fifo.string(), "--frames", "10", "--quiet"}, {}, -2, -2, folder / "err"};
    const auto ended = finish(start(launch), 60s);
    run_ended = true;
    if (reader.joinable()) {
        reader.join();
    }
    struct stat status {};
    const bool still_fifo = ::lstat(fifo.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
    std::string seen;
    if (read) {
        seen =
            got.starts_with("YUV4MPEG2") || got.starts_with("GIF89a") || got.starts_with("\x89PNG")
                ? "the reader got the recording, "
                : "the reader got " + std::to_string(got.size()) + " bytes, ";
    }
    const std::string line = with_dir(stderr_text(folder / "err"), folder);
    return seen + (line.empty() ? "" : line + " | ") + status_text(ended) + ", " +
           (still_fifo ? "still a FIFO" : "the FIFO replaced");
}

// A recording that is complete, then a credit that cannot be written.
std::string credit_after_recording_case() {
    const fs::path folder = fresh("credit-after");
    write_text(folder / "x.gif", "old\n");
    Launch launch{{"--record", (folder / "x.gif").string(), "--frames", "10", "--quiet"},
                  {},
                  -2,
                  ::open("/dev/full", O_WRONLY),
                  folder / "err"};
    const auto ended = finish(start(launch), 60s);
    return with_dir(stderr_text(folder / "err"), folder) + " | " + status_text(ended) + ", " +
           (read_text(folder / "x.gif").starts_with("GIF89a") ? "the new recording in place"
                                                              : "the old file kept");
}

// The test hooks' variables given to the program built as it is installed (without them).
std::string hooks_in_installed_program_case() {
    const std::string plain = env_or_empty("FAULTS_PROGRAM_WITHOUT_HOOKS");
    if (plain.empty()) {
        return "skipped: this tree has no build without the test hooks";
    }
    const fs::path folder = fresh("no-hooks");
    Launch launch{
        {"--record", (folder / "out.y4m").string(), "--frames", "30", "--quiet"},
        {{"STARSCROLL_TEST_STOP_AFTER_TEMPORARY", "1"}, {"STARSCROLL_TEST_STOP_BEFORE_DRAIN", "1"}},
        -2,
        -2,
        scratch / "no-hooks.err"};
    launch.program = plain;
    const pid_t pid = start(launch);
    // A program that stopped itself waits for ever: it is let go after a look.
    const bool stopped = becomes_stopped(pid, 5s);
    ::kill(pid, SIGCONT);
    const auto ended = finish(pid, 60s);
    return std::string(stopped ? "stopped itself" : "never stopped") + ", " + status_text(ended) +
           ", folder " + listing(folder);
}

// A recording under a limit of the system's: how it ended and what it left.
std::string limited_case(const std::string& target, std::vector<std::pair<int, rlim_t>> limits,
                         bool as_nobody, bool show_line = false) {
    const fs::path folder = fresh("limited");
    ::chmod(folder.c_str(), 0777);
    Launch launch{{"--record", (folder / "new" / target).string(), "--frames", "30", "--quiet"},
                  {},
                  -2,
                  -2,
                  scratch / "limited.err"};
    launch.limits = std::move(limits);
    launch.as_nobody = as_nobody;
    const auto ended = finish(start(launch), 120s);
    std::string line = with_dir(stderr_text(scratch / "limited.err"), folder);
    const bool one_line = line.starts_with("starscroll: ") && !line.starts_with("several lines");
    if (ended && ended->status == 0 && fs::exists(folder / "new" / target)) {
        return "recorded whole";  // the machine had enough after all
    }
    return (one_line && !show_line ? std::string("one line") : line) + " | " + status_text(ended) +
           ", folder " + listing(folder);
}

// How much memory is enough depends on the machine's cores (a thread and its stack for each):
// either way the run ends cleanly.
constexpr const char* ends_cleanly = "one line | status 1, folder empty; or recorded whole";

std::string limited_memory_case(const std::string& target, rlim_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    (void)target;
    (void)bytes;
    return "skipped: the sanitizer's shadow memory does not fit under an address-space limit";
#else
    const std::string seen = limited_case(target, {{RLIMIT_AS, bytes}}, false);
    return seen == "recorded whole" || seen == "one line | status 1, folder empty" ? ends_cleanly
                                                                                   : seen;
#endif
}

std::vector<Case> cases() {
    const std::string usage = " (see starscroll --help)";
    std::vector<Case> all = {
        {1, "video: a link swapped over its named temporary file (the fallback without O_TMPFILE)",
         "victim unchanged, out.mp4 absent, status 1", swapped_link_case},
        {1, "video: no name to attack while it records (O_TMPFILE), the file whole at the end",
         "folder while recording: empty; after: out.mp4, status 0", nameless_while_recording_case},
        {4, "recording killed with SIGKILL", "folder: empty", killed_leaves_nothing_case},
        {4, "a target name of 255 bytes", "written, status 0", long_name_case},
        {7, "a target that is an existing directory",
         "starscroll: cannot record into DIR/taken.gif: it is a directory; give a file name | "
         "status 1",
         directory_target_case},
        {2, "Ctrl+C while the video encoders drain",
         "old file kept, status 130 after under half the whole drain's processor time, credit not "
         "printed",
         interrupted_drain_case},
        {3, "--record - into a pipe nobody reads, then SIGINT", "status 130 after one SIGINT",
         stalled_pipe_case},
        {3, "the terminal with nobody reading it, then SIGINT twice",
         "status 130 after two SIGINTs, line settings as before", stalled_terminal_case},
        {3, "the terminal with nobody reading it, stopped (SIGTSTP), then SIGINT twice",
         "status 130 after SIGTSTP and two SIGINTs, line settings as before",
         stopped_unread_terminal_case},
        {3, "a recording's progress bar on a terminal that takes nothing, then SIGINT",
         "status 130, folder empty", [] { return stalled_progress_bar_case(1); }},
        {3, "a recording's progress bar on a terminal that takes nothing, then SIGINT twice",
         "status 130, folder empty", [] { return stalled_progress_bar_case(2); }},
        {4, "a signal in the first moment of a run", "SIGQUIT handled before any folder or thread",
         handlers_first_case},
        {4, "SIGHUP to the terminal", "status 129, line settings as before", hang_up_terminal_case},
        {4, "SIGHUP to the window", "status 0, the credit printed",
         [] {
             const fs::path out = scratch / "window-hang-up.out";
             const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
             std::string seen = window_case(
                 [&](Desktop& desktop, pid_t pid, const fs::path&) {
                     if (desktop.window() == 0) {
                         finish(pid, 1s);
                         return std::string("no window");
                     }
                     ::kill(pid, SIGHUP);
                     const auto ended = finish(pid, 30s);
                     return status_text(ended) + ", the credit " +
                            (read_text(out).find("Code by Tolvane.") == std::string::npos
                                 ? "missing"
                                 : "printed");
                 },
                 {}, fd);
             ::close(fd);
             return seen;
         }},
        {5, "the window with standard output closed",
         "starscroll: cannot write the credit to standard output: it is closed | status 1",
         [] {
             return window_case(
                 [](Desktop&, pid_t pid, const fs::path& err) {
                     const auto ended = finish(pid, 30s);
                     return stderr_text(err) + " | " + status_text(ended);
                 },
                 {"--frames", "70"}, closed);
         }},
        {5, "the window with standard output a pipe nobody reads any more (SIGPIPE)",
         "starscroll: cannot write the credit to the console: Broken pipe | status 1",
         [] {
             int ends[2];
             if (::pipe(ends) != 0) {
                 return std::string("no pipe");
             }
             ::close(ends[0]);
             std::string seen = window_case(
                 [](Desktop&, pid_t pid, const fs::path& err) {
                     const auto ended = finish(pid, 30s);
                     return stderr_text(err) + " | " + status_text(ended);
                 },
                 {"--frames", "70"}, ends[1]);
             ::close(ends[1]);
             return seen;
         }},
        {6, "the X server killed under the window",
         "starscroll: the display went away (the X server closed the connection) | status 1",
         [] {
             return window_case(
                 [](Desktop& desktop, pid_t pid, const fs::path& err) {
                     if (desktop.window() == 0) {
                         finish(pid, 1s);
                         return std::string("no window");
                     }
                     desktop.server.reset();
                     const auto ended = finish(pid, 30s);
                     return stderr_text(err) + " | " + status_text(ended);
                 },
                 {});
         }},
        {6, "the window's connection cut by another client (xdotool windowkill)",
         "starscroll: the display went away (the X server closed the connection) | status 1",
         [] {
             return window_case(
                 [](Desktop& desktop, pid_t pid, const fs::path& err) {
                     const unsigned long window = desktop.window();
                     if (window == 0) {
                         finish(pid, 1s);
                         return std::string("no window");
                     }
                     capture_output("DISPLAY=" + desktop.server->display() +
                                    " xdotool windowkill " + std::to_string(window));
                     const auto ended = finish(pid, 30s);
                     return stderr_text(err) + " | " + status_text(ended);
                 },
                 {});
         }},
        {6, "the window destroyed by another client", "status 0, stderr empty",
         [] {
             return window_case(
                 [](Desktop& desktop, pid_t pid, const fs::path& err) {
                     const unsigned long window = desktop.window();
                     ::Display* other = XOpenDisplay(desktop.server->display().c_str());
                     if (window == 0 || other == nullptr) {
                         finish(pid, 1s);
                         return std::string("no window");
                     }
                     XDestroyWindow(other, window);
                     XSync(other, False);
                     XCloseDisplay(other);
                     const auto ended = finish(pid, 30s);
                     const std::string line = stderr_text(err);
                     return status_text(ended) + ", stderr " + (line.empty() ? "empty" : line);
                 },
                 {});
         }},
        {7, "kill -TSTP, then fg (SIGCONT), then Esc",
         "stopped with line settings as before, continued raw, Esc then status 0", tstp_case},
        {7, "the terminal's keyboard hung up",
         "status 0 kept, status 0 hung up, waiting and reading no more often",
         keyboard_hung_up_case},
        {8, "a terminal of 65535 x 65535 cells (symbols), then Esc",
         "status 0, line settings as before",
         [] {
             return huge_terminal_case({65535, 65535, 0, 0}, "symbols");
         }},
        {8, "a terminal of 1 x 1 cells and 65535 x 65535 pixels (sixel), then Esc",
         "status 0, line settings as before",
         [] {
             return huge_terminal_case({1, 1, 65535, 65535}, "sixel");
         }},
        {8, "a terminal of 2000 x 1000 cells and 65535 x 65535 pixels (sixel), then Esc",
         "status 0, line settings as before",
         [] {
             return huge_terminal_case({1000, 2000, 65535, 65535}, "sixel");
         }},
        {8, "a terminal of 65535 x 65535 cells and pixels (kitty), then Esc",
         "status 0, line settings as before",
         [] {
             return huge_terminal_case({65535, 65535, 65535, 65535}, "kitty");
         }},
        {8, "the picture on the terminal, standard input /dev/null",
         "raw while drawing, status 0, line settings as before", drawn_terminal_case},
        // Nobody else's code runs: the video module comes only from where the program is, and
        // only once it is known to be this build's and nobody else's to change.
        {9, "video: the program copied elsewhere, its module not, the build tree's still there",
         "starscroll: --record: recording video needs the starscroll-video package, which is not "
         "installed (no starscroll-video.so | status 1",
         [] { return copied_program_case(""); }},
        {9, "video: a module planted beside the program by user nobody",
         "starscroll: --record: the video recorder cannot be loaded: DIR/bin/starscroll-video.so "
         "belongs to "
         "user 65534, neither root nor the program's owner | status 1",
         [] { return planted_module_case(true); }},
        {9, "video: a foreign module beside the program, owned as the program is",
         "starscroll: --record: the video recorder cannot be loaded: DIR/bin/starscroll-video.so "
         "is not this "
         "build's video module | status 1",
         [] { return planted_module_case(false); }},
        {9, "video: its own module cut short at 20,000 bytes",
         "starscroll: --record: the video recorder cannot be loaded: DIR/bin/starscroll-video.so "
         "is cut "
         "short | status 1",
         [] {
             return genuine_module_case(
                 [](const fs::path& beside) { fs::resize_file(beside, 20000); });
         }},
        {9, "video: its own module, writable by its group",
         "starscroll: --record: the video recorder cannot be loaded: DIR/bin/starscroll-video.so "
         "may be "
         "changed by others than its owner | status 1",
         [] {
             return genuine_module_case(
                 [](const fs::path& beside) { ::chmod(beside.c_str(), 0775); });
         }},
        {9, "video: its own module beside the copied program", "status 0, video written",
         [] { return genuine_module_case({}); }},
        // The target: its folder is the one there at the start, missing folders come with the
        // finished file, what is under its name is written into or refused, never replaced.
        {10, "the target's folder swapped for a link to another folder while recording",
         "victim unchanged, the recording in the folder it started in, status 0",
         swapped_folder_case},
        {10, "recording into folders still to be made, killed with SIGKILL", "folder: empty",
         killed_before_its_folders_case},
        {10, "a FIFO as a Y4M target, a reader waiting",
         "the reader got the recording, status 0, still a FIFO",
         [] { return fifo_case("p.y4m", true); }},
        {10, "a FIFO as a GIF target, a reader waiting",
         "the reader got the recording, status 0, still a FIFO",
         [] { return fifo_case("p.gif", true); }},
        {10, "a FIFO as a PNG still's target, a reader waiting",
         "the reader got the recording, status 0, still a FIFO",
         [] { return fifo_case("p.png", true); }},
        {10, "a FIFO as an MP4 target",
         "starscroll: cannot record a video into DIR/p.mp4: a video needs a regular file it can "
         "seek "
         "in; a FIFO or a device takes .y4m, .gif or .png | status 1, still a FIFO",
         [] { return fifo_case("p.mp4", false); }},
        {10, "a FIFO nobody reads as a GIF target",
         "starscroll: cannot write DIR/p.gif: nobody reads it | status 1, still a FIFO",
         [] { return fifo_case("p.gif", false); }},
        {10, "a folder where no file can be made (/proc)",
         "starscroll: cannot create /proc/x.gif: No such file or directory | status 1",
         [] {
             const fs::path folder = fresh("proc");
             Launch launch{
                 {"--record", "/proc/x.gif", "--frames", "10"}, {}, -2, -2, folder / "err"};
             const auto ended = finish(start(launch), 30s);
             return stderr_text(folder / "err") + " | " + status_text(ended);
         }},
        {10, "--record - with standard output closed",
         "starscroll: --record -: standard output is closed; give it a pipe or a file | status 1",
         [] {
             const fs::path folder = fresh("closed-stream");
             Launch launch{{"--record", "-", "--frames", "10"}, {}, -2, closed, folder / "err"};
             const auto ended = finish(start(launch), 30s);
             return stderr_text(folder / "err") + " | " + status_text(ended);
         }},
        {10, "an existing GIF recorded again, the credit into a full disk",
         "starscroll: DIR/x.gif is complete, but cannot write the credit to standard output: No "
         "space "
         "left on device | status 1, the new recording in place",
         credit_after_recording_case},
        // The installed program has no test hooks, and the system's limits end in one line.
        {11, "the test hooks' variables given to the program built without the tests",
         "never stopped, status 0, folder out.y4m", hooks_in_installed_program_case},
        {11, "ulimit -f 20 (KB)",
         "starscroll: cannot write DIR/new/out.y4m: File too large | status 1, folder empty",
         [] {
             return limited_case("out.y4m", {{RLIMIT_FSIZE, 20 * 1024}}, false, true);
         }},
        {11, "ulimit -u 1 (as nobody): no thread can start", "one line | status 1, folder empty",
         [] {
             return limited_case("out.gif", {{RLIMIT_NPROC, 1}}, true);
         }},
        {11, "ulimit -v 80 MB, an MP4", ends_cleanly,
         [] { return limited_memory_case("out.mp4", rlim_t{80} << 20); }},
        refused("a control sequence in a value", {"--frames", "\x1b]0;pwned\a"},
                "starscroll: --frames needs a whole number from 1 to 1000000000, not "
                "'\\e]0;pwned\\x07'" +
                    usage,
                2),
        refused("a C1 control (UTF-8 CSI) in a value",
                {"--frames",
                 "\xc2\x9b"
                 "31m"},
                "starscroll: --frames needs a whole number from 1 to 1000000000, not "
                "'\\xc2\\x9b31m'" +
                    usage,
                2),
        refused("a lone 8-bit CSI byte in an option",
                {"--\x9b"
                 "31m"},
                "starscroll: unknown option '--\\x9b31m'" + usage, 2),
        {7, "a screenshot into a folder whose name holds an OSC sequence",
         "the folder's name spelled out", screenshot_line_case},
        refused("a newline in an option", {"--fr\names"},
                "starscroll: unknown option '--fr\\names'" + usage, 2),
        refused("--record with --fullscreen", {"--record", "x.gif", "--fullscreen"},
                "starscroll: --fullscreen applies to the window, not to --record" + usage, 2),
        refused("--record with --vsync", {"--record", "x.gif", "--vsync", "off"},
                "starscroll: --vsync applies to the window, not to --record" + usage, 2),
        refused("--quiet without --record", {"--quiet"},
                "starscroll: --quiet applies to recordings; add --record" + usage, 2),
        refused("--record with --terminal", {"--record", "x.gif", "--terminal"},
                "starscroll: --record and --terminal cannot be combined" + usage, 2),
        refused("--help to a full disk (/dev/full)", {"--help"},
                "starscroll: cannot write the help to standard output: No space left on device", 1,
                ::open("/dev/full", O_WRONLY)),
        refused("--help into a pipe nobody reads any more", {"--help"},
                "starscroll: cannot write the help to standard output: Broken pipe", 1,
                closed_pipe()),
        refused("--version with standard output closed", {"--version"},
                "starscroll: cannot write the version to standard output: it is closed", 1, closed),
    };
    // Each stop signal once in each table; the drain's formats taken in turn.
    const char* const drain_targets[] = {"out.gif", "out.y4m", "f%05d.png"};
    std::size_t turn = 0;
    for (const StopSignal& stop : stop_signals) {
        const std::string target = drain_targets[turn++ % std::size(drain_targets)];
        const bool sequence = target.find('%') != std::string::npos;
        all.push_back(
            {2, std::string(stop.name) + " while the encoders of " + target + " drain",
             std::string(sequence ? "pictures whole" : "old file kept") + ", one line, " +
                 status_for(stop.number) + ", credit not printed",
             [target, number = stop.number] { return drain_stopped_case(target, number); }});
        all.push_back({4, std::string(stop.name) + " to a recording into folders it made",
                       status_for(stop.number) + ", one line, folder empty",
                       [number = stop.number] { return signalled_recorder_case(number); }});
        if (stop.number != SIGHUP) {  // a hang-up ends the terminal at the first
            all.push_back({4, std::string(stop.name) + " twice to the terminal",
                           status_for(stop.number) + ", line settings as before",
                           [number = stop.number] { return signalled_terminal_case(number); }});
        }
    }
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fault_injection INTRO [CAUSE...]\n");
        return 2;
    }
    intro = fs::absolute(argv[1]).string();
    std::set<int> wanted;
    for (int i = 2; i < argc; ++i) {
        wanted.insert(std::atoi(argv[i]));
    }
    scratch = fs::temp_directory_path() / ("intro-faults-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    ::signal(SIGPIPE, SIG_IGN);

    int failed = 0;
    std::printf("%-5s | %-70s | %-40s | %s\n", "cause", "case", "expected", "observed");
    for (const Case& c : cases()) {
        if (!wanted.empty() && wanted.count(c.cause) == 0) {
            continue;
        }
        const std::string observed = c.observe();
        const bool skipped = observed.starts_with("skipped:");
        const bool ok = skipped || observed == c.expected;
        failed += ok ? 0 : 1;
        std::printf("%-5d | %-70s | %-40s | %s%s\n", c.cause, visible(c.name).c_str(),
                    visible(c.expected).c_str(), visible(observed).c_str(),
                    ok ? "" : "   <-- FAILED");
        std::fflush(stdout);
    }
    fs::remove_all(scratch);
    std::printf("%d case%s failed\n", failed, failed == 1 ? "" : "s");
    return failed == 0 ? 0 : 1;
}
