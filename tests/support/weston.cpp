// SPDX-License-Identifier: GPL-2.0-or-later
// Starting weston with a configuration of its own: no panel and a black background, so that the
// output shows nothing but the client's window; no input method, no idle blanking.
#include "support/weston.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "support/program_runner.h"

namespace fs = std::filesystem;

namespace test_support {

namespace {

// Runs a weston compositor in a child process for as long as a Weston object lives. The
// constructor works in a fixed order: tool check, Xvfb server if a window is wanted, runtime
// folder, configuration, fork, then polling until the socket takes a connection. Its failure paths
// fill problem_ and leave socket_ empty, which is what ok() tests. The destructor ends the child
// before it deletes the folder the child works in; the Xvfb server, being a member, stops after
// that.
bool accepts_clients(const fs::path& socket) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed struct and the - 1 keep the path terminated. A folder from the pattern below
    // gives 43 characters, well inside sun_path.
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    // A socket file can exist before anyone listens on it, so a completed connect is the test, not
    // the file's presence.
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

Weston::Weston(Output output) {
    if (!tool_on_path("weston")) {
        problem_ = "weston is not installed (Debian package weston)";
        return;
    }
    // The X server comes first because the child needs its display name in DISPLAY.
    if (output == Output::x11_window) {
        x_server_ = std::make_unique<Xvfb>();
        if (!x_server_->ok()) {
            problem_ = x_server_->problem();
            return;
        }
        x_display_ = x_server_->display();
    }
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/starscroll-wayland-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        problem_ = "no runtime folder for weston";
        return;
    }
    runtime_dir_ = pattern;  // made 0700, as libwayland wants it
    // The temporary stream closes at the end of the statement, so the file is complete before
    // weston is started to read it.
    std::ofstream(runtime_dir_ / "weston.ini") << "[core]\nidle-time=0\n"
                                                  "[shell]\npanel-position=none\n"
                                                  "background-color=0xff000000\n"
                                                  "[input-method]\npath=\n";
    const std::string name = "wayland-test";
    pid_ = ::fork();
    if (pid_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that crashes leaves no compositor behind
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        const std::string config = "--config=" + (runtime_dir_ / "weston.ini").string();
        const std::string size_w = "--width=" + std::to_string(width);
        const std::string size_h = "--height=" + std::to_string(height);
        if (output == Output::x11_window) {
            ::setenv("DISPLAY", x_display_.c_str(), 1);
            ::execlp("weston", "weston", "--backend=x11-backend.so", "--use-pixman", size_w.c_str(),
                     size_h.c_str(), "--socket=wayland-test", config.c_str(),
                     static_cast<char*>(nullptr));
        } else {
            ::unsetenv("DISPLAY");
            ::execlp("weston", "weston", "--backend=headless-backend.so", "--use-pixman",
                     size_w.c_str(), size_h.c_str(), "--socket=wayland-test", config.c_str(),
                     static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    // 200 tries with 100 ms between them give weston about 20 seconds.
    for (int tries = 0; tries < 200; ++tries) {
        if (accepts_clients(runtime_dir_ / name)) {
            socket_ = name;
            return;
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child has ended and is reaped; clearing pid_ keeps the destructor from
            // signalling a number the system may reuse.
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // After a timeout pid_ is still set, so the destructor stops the slow child.
    problem_ = "weston did not start";
}

Weston::~Weston() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // Polls for up to about 5 seconds. The last pass kills and reaps the child, then the count
        // ends the loop before waitpid could run again.
        for (int tries = 0; tries < 50 && ::waitpid(pid_, &status, WNOHANG) != pid_; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (tries == 49) {
                ::kill(pid_, SIGKILL);  // it would not go: the test still ends
                ::waitpid(pid_, &status, 0);
            }
        }
    }
    // Empty when the constructor gave up before making the folder.
    if (!runtime_dir_.empty()) {
        std::error_code ignored;
        // The error_code overload reports failure without throwing out of the destructor.
        fs::remove_all(runtime_dir_, ignored);
    }
}

std::map<std::string, std::string> Weston::env() const {
    return {{"WAYLAND_DISPLAY", socket_}, {"XDG_RUNTIME_DIR", runtime_dir_.string()}};
}

}  // namespace test_support
