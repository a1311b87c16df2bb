// SPDX-License-Identifier: GPL-2.0-or-later
// Starting a program with the descriptors, environment and limits a test chose, and waiting for
// it with a way out.
#include "support/program_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>

#include "support/files.h"

namespace fs = std::filesystem;

namespace test_support {

namespace {

// The descriptor of ours that `stream` stands for as the child's `target` (0, 1 or 2), opened
// when it is a file; -1 when the target is to be closed. Runs in the child, after the fork.
int child_descriptor(const Stream& stream, int target, const fs::path& captures) {
    const int writing = O_WRONLY | O_CREAT | O_TRUNC;
    switch (stream.kind) {
        case Stream::Kind::null_device:
            return ::open("/dev/null", target == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        case Stream::Kind::closed:
            return -1;
        case Stream::Kind::inherited:
            return target;
        case Stream::Kind::descriptor:
            return stream.fd;
        case Stream::Kind::file:
            return target == STDIN_FILENO ? ::open(stream.path.c_str(), O_RDONLY)
                                          : ::open(stream.path.c_str(), writing, 0600);
        case Stream::Kind::captured:
            return ::open((captures / (target == STDERR_FILENO ? "err" : "out")).c_str(), writing,
                          0600);
    }
    return -1;
}

// The real, effective, saved and file-system user IDs of every process /proc shows.
std::set<uid_t> user_ids_in_use() {
    std::set<uid_t> used;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("Uid:")) {
                std::istringstream ids(line.substr(4));
                for (uid_t id = 0; ids >> id;) {
                    used.insert(id);
                }
                break;
            }
        }
    }
    return used;
}

// Everything between the fork and the exec; never returns.
[[noreturn]] void become(const Launch& launch, const fs::path& captures, uid_t user) {
    if (launch.own_process_group) {
        ::setpgid(0, 0);
    }
    if (launch.ends_with_the_test) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    }
    if (!launch.directory.empty() && ::chdir(launch.directory.c_str()) != 0) {
        ::_exit(126);
    }
    for (const auto& [name, value] : launch.env) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    for (const std::string& name : launch.unset) {
        ::unsetenv(name.c_str());
    }
    // Onto descriptors above 2 first, so that none is overwritten before it is used.
    const Stream* streams[] = {&launch.in, &launch.out, &launch.err};
    int copies[3];
    for (int target = 0; target < 3; ++target) {
        const int fd = child_descriptor(*streams[target], target, captures);
        copies[target] = fd >= 0 ? ::fcntl(fd, F_DUPFD, 10) : -1;
    }
    for (int target = 0; target < 3; ++target) {
        if (copies[target] >= 0) {
            ::dup2(copies[target], target);
        } else {
            ::close(target);
        }
    }
    for (int fd = 3; fd < 1024; ++fd) {
        if (std::find(launch.kept.begin(), launch.kept.end(), fd) == launch.kept.end()) {
            ::close(fd);
        } else {
            ::fcntl(fd, F_SETFD, 0);
        }
    }
    for (const auto& [resource, limit] : launch.limits) {
        const rlimit value{limit, limit};
        if (::setrlimit(resource, &value) != 0) {
            ::_exit(125);
        }
    }
    if ((launch.as_unused_user || launch.as_user != 0) &&
        (user == 0 || ::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)) {
        ::_exit(125);
    }
    std::vector<char*> argv;
    argv.reserve(launch.command.size() + 1);
    for (const std::string& word : launch.command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    const std::string line = launch.command[0] + ": cannot be run: " + std::strerror(errno) + "\n";
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(127);
}

// The status of a command line run with no output, as the shell reports it.
int quiet_status(const std::string& command) {
    Launch launch({"/bin/sh", "-c", command});
    launch.out = Stream::null_device();
    launch.err = Stream::null_device();
    return Child(launch).wait_to_end().status;
}

}  // namespace

uid_t unused_user_id() {
    const std::set<uid_t> used = user_ids_in_use();
    // 60000 to 64999 are left to the local system's own choice by Debian's policy; a user
    // without an entry in the database is nobody's account, so nothing is started as it later.
    for (uid_t id = 64999; id >= 60000; --id) {
        if (!used.contains(id) && ::getpwuid(id) == nullptr && ::getgrgid(id) == nullptr) {
            return id;
        }
    }
    return 0;
}

Child::Child(const Launch& launch) {
    const auto captured = [](const Stream& stream) {
        return stream.kind == Stream::Kind::captured;
    };
    if (captured(launch.out) || captured(launch.err)) {
        static int counter = 0;
        captures_ = fs::temp_directory_path() /
                    ("intro-child-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(captures_);
    }
    // Looked up before the fork: a child of a program with threads may only make system calls.
    const uid_t user = launch.as_unused_user ? unused_user_id() : launch.as_user;
    pid_ = ::fork();
    if (pid_ == 0) {
        become(launch, captures_, user);
    }
}

Child::Child(const std::vector<std::string>& command, const std::map<std::string, std::string>& env,
             const std::vector<std::string>& unset)
    : Child(Launch(command, env, unset)) {}

Child::~Child() {
    stop();
    if (!captures_.empty()) {
        std::error_code ignored;
        fs::remove_all(captures_, ignored);
    }
}

void Child::signal(int number) const {
    if (pid_ > 0 && !reaped_) {  // a reaped child's number may be another process's by now
        ::kill(pid_, number);
    }
}

void Child::stop() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        reaped_ = true;
    }
}

std::optional<Outcome> Child::wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t ended = ::wait4(pid_, &status, WNOHANG, &usage);
        if (ended == pid_) {
            return outcome_of(status, usage);
        }
        if (ended < 0 || std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

Outcome Child::wait_to_end() {
    int status = 0;
    rusage usage{};
    while (::wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    return outcome_of(status, usage);
}

Outcome Child::outcome_of(int status, const rusage& usage) {
    reaped_ = true;
    Outcome outcome;
    outcome.status = WIFEXITED(status)     ? WEXITSTATUS(status)
                     : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                           : -1;
    if (!captures_.empty()) {
        outcome.out = read_text(captures_ / "out");
        outcome.err = read_text(captures_ / "err");
    }
    outcome.cpu_seconds =
        static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return outcome;
}

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

Outcome run_shell(const std::string& command, const fs::path& scratch) {
    Launch launch({"/bin/sh", "-c", command});
    launch.out = Stream::file(scratch / "stdout");
    launch.err = Stream::file(scratch / "stderr");
    Outcome outcome = Child(launch).wait_to_end();
    outcome.out = read_text(launch.out.path);
    outcome.err = read_text(launch.err.path);
    fs::remove(launch.out.path);
    fs::remove(launch.err.path);
    return outcome;
}

Outcome run_program(const std::string& binary, const std::vector<std::string>& arguments,
                    const fs::path& scratch) {
    std::string command = shell_quote(binary);
    for (const std::string& argument : arguments) {
        command += " " + shell_quote(argument);
    }
    return run_shell(command, scratch);
}

std::string capture_output(const std::string& command) {
    Launch launch({"/bin/sh", "-c", command});
    launch.in = Stream::inherited();
    launch.err = Stream::inherited();
    return Child(launch).wait_to_end().out;
}

bool tool_on_path(const std::string& name) {
    return quiet_status("command -v " + shell_quote(name)) == 0;
}

SmallFileSystem::SmallFileSystem(fs::path where) : where_(std::move(where)) {
    fs::create_directories(where_);
    mounted_ =
        quiet_status("mount -t tmpfs -o size=64k tmpfs " + shell_quote(where_.string())) == 0;
}

SmallFileSystem::~SmallFileSystem() {
    if (mounted_) {
        quiet_status("umount " + shell_quote(where_.string()));
    }
}

}  // namespace test_support
