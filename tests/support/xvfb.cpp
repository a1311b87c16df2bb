// SPDX-License-Identifier: GPL-2.0-or-later
// Starting and stopping Xvfb with -displayfd, which reports the display number once it is ready.
#include "support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/program_runner.h"

namespace test_support {

// Starts Xvfb in a child process and learns its display number through a pipe: the server writes
// the number and a newline once it is ready, and the constructor blocks until then. An empty
// display_ marks failure, with the reason in problem_. The destructor stops the child, even one
// that never reported.
Xvfb::Xvfb(const std::vector<std::string>& arguments) {
    if (!tool_on_path("Xvfb")) {
        problem_ = "Xvfb is not installed (Debian package xvfb)";
        return;
    }
    int ready[2];
    if (::pipe(ready) != 0) {
        problem_ = "no pipe for Xvfb";
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that crashes leaves no server behind
        ::close(ready[0]);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        // The write end stays open across exec, so the server can be given its descriptor number
        // as text.
        const std::string fd = std::to_string(ready[1]);
        std::vector<std::string> words = {"Xvfb",         "-displayfd", fd,    "-screen", "0",
                                          "1280x1024x24", "-nolisten",  "tcp", "-noreset"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        // These pointers lead into `words`, which must not change from here to the exec.
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        ::execvp("Xvfb", argv.data());
        ::_exit(127);
    }
    ::close(ready[1]);
    std::string number;
    pollfd waiting{ready[0], POLLIN, 0};
    // Waits up to 20 seconds for the next byte. "3\n" gives "3", hence ":3"; a server that dies
    // closes the pipe, and the read of 0 bytes ends the loop.
    while (::poll(&waiting, 1, 20000) == 1) {
        char c = 0;
        if (::read(ready[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number += c;
    }
    ::close(ready[0]);
    if (number.empty()) {
        problem_ = "Xvfb did not start";
        return;
    }
    display_ = ":" + number;
}

Xvfb::~Xvfb() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

}  // namespace test_support
