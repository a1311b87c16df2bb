// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers for tests that run whole programs.
#include "support/program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "support/files.h"

namespace fs = std::filesystem;

namespace test_support {

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

Outcome run_shell(const std::string& command, const fs::path& scratch) {
    const fs::path out = scratch / "stdout";
    const fs::path err = scratch / "stderr";
    const std::string line = command + " >" + shell_quote(out.string()) + " 2>" +
                             shell_quote(err.string()) + " </dev/null";
    const int raw = std::system(line.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = read_text(out);
    outcome.err = read_text(err);
    fs::remove(out);
    fs::remove(err);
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
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, count);
        }
        ::pclose(pipe);
    }
    return output;
}

bool tool_on_path(const std::string& name) {
    return std::system(("command -v " + shell_quote(name) + " >/dev/null 2>&1").c_str()) == 0;
}

Child::Child(const std::vector<std::string>& command, const std::map<std::string, std::string>& env,
             const std::vector<std::string>& unset) {
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("intro-child-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(dir_);
    pid_ = ::fork();
    if (pid_ == 0) {
        for (const auto& [name, value] : env) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        for (const std::string& name : unset) {
            ::unsetenv(name.c_str());
        }
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open((dir_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        std::vector<char*> argv;
        argv.reserve(command.size() + 1);
        for (const std::string& part : command) {
            argv.push_back(const_cast<char*>(part.c_str()));
        }
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
}

Child::~Child() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(dir_);
}

void Child::signal(int number) const {
    ::kill(pid_, number);
}

std::optional<Outcome> Child::wait(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reaped_ = true;
    return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(dir_ / "out"),
                   read_text(dir_ / "err")};
}

SmallFileSystem::SmallFileSystem(fs::path where) : where_(std::move(where)) {
    fs::create_directories(where_);
    const std::string command =
        "mount -t tmpfs -o size=64k tmpfs " + shell_quote(where_.string()) + " 2>/dev/null";
    mounted_ = std::system(command.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
    if (mounted_) {
        [[maybe_unused]] const int ignored =
            std::system(("umount " + shell_quote(where_.string())).c_str());
    }
}

}  // namespace test_support
