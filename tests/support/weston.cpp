// SPDX-License-Identifier: GPL-2.0-or-later
// Starting weston with a configuration of its own: no panel and a black background, so that the
// output shows nothing but the client's window; no input method, no idle blanking.
#include "support/weston.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "support/program_runner.h"

namespace fs = std::filesystem;

namespace test_support {

namespace {

// The socket file appears when the compositor binds it, before it listens, so the file's presence
// is no proof that clients can connect. A real connection is tried instead and closed at once; the
// constructor below repeats this until it succeeds.
bool accepts_clients(const fs::path& socket) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the last byte of sun_path is left out of the copy, so the path
    // stays null-terminated.
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

// Every early return sets problem_ and leaves socket_ empty, which is what ok() tests. socket_ is
// filled in only after a connection has succeeded.
Weston::Weston(Output output) {
    if (!tool_on_path("weston")) {
        problem_ = "weston is not installed (Debian package weston)";
        return;
    }
    // The X server has to be up before weston starts, because its display name goes into weston's
    // environment.
    if (output == Output::x11_window) {
        x_server_ = std::make_unique<Xvfb>();
        if (!x_server_->ok()) {
            problem_ = x_server_->problem();
            return;
        }
        x_display_ = x_server_->display();
    }
    // mkdtemp writes the folder's final name over the X's, so the pattern has to be a writable
    // array.
    char pattern[] = "/tmp/starscroll-wayland-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        problem_ = "no runtime folder for weston";
        return;
    }
    runtime_dir_ = pattern;  // made 0700, as libwayland wants it
    // The stream is a temporary, closed at the end of this statement, so the whole file is written
    // before weston reads it.
    std::ofstream(runtime_dir_ / "weston.ini") << "[core]\nidle-time=0\n"
                                                  "[shell]\npanel-position=none\n"
                                                  "background-color=0xff000000\n"
                                                  "[input-method]\npath=\n";
    const std::string name = "wayland-test";
    Launch launch({"weston", "--use-pixman", "--width=" + std::to_string(width),
                   "--height=" + std::to_string(height), "--socket=" + name,
                   "--config=" + (runtime_dir_ / "weston.ini").string()});
    launch.env = {{"XDG_RUNTIME_DIR", runtime_dir_.string()}};
    // A WAYLAND_DISPLAY inherited from the developer's own session must not reach the compositor;
    // the headless case drops DISPLAY below for the same reason.
    launch.unset = {"WAYLAND_DISPLAY"};
    if (output == Output::x11_window) {
        launch.command.insert(launch.command.begin() + 1, "--backend=x11-backend.so");
        launch.env["DISPLAY"] = x_display_;
    } else {
        launch.command.insert(launch.command.begin() + 1, "--backend=headless-backend.so");
        launch.unset.emplace_back("DISPLAY");
    }
    launch.out = Stream::null_device();
    launch.err = Stream::null_device();
    launch.ends_with_the_test = true;  // a test that crashes leaves no compositor behind
    compositor_.emplace(launch);
    // 200 tries with 100 ms between them give weston about 20 seconds to start.
    for (int tries = 0; tries < 200; ++tries) {
        if (accepts_clients(runtime_dir_ / name)) {
            socket_ = name;
            return;
        }
        // A wait of no length only asks whether weston has already exited, so a failed start is
        // reported without sitting out the remaining tries.
        if (compositor_->wait(std::chrono::milliseconds(0))) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    problem_ = "weston did not start";
}

Weston::~Weston() {
    // Empty when the constructor gave up before the launch. The compositor goes first, since its
    // socket is in the folder removed below, and the X server it draws on goes last, as a member.
    if (compositor_) {
        compositor_->signal(SIGTERM);
        compositor_->wait(std::chrono::seconds(5));
        compositor_.reset();  // killed when it would not go, so the test still ends
    }
    if (!runtime_dir_.empty()) {
        // With an error code remove_all reports a failure there instead of throwing, which a
        // destructor must not do.
        std::error_code ignored;
        fs::remove_all(runtime_dir_, ignored);
    }
}

// The socket is a bare name that clients look up inside XDG_RUNTIME_DIR, so neither variable is
// enough without the other.
std::map<std::string, std::string> Weston::env() const {
    return {{"WAYLAND_DISPLAY", socket_}, {"XDG_RUNTIME_DIR", runtime_dir_.string()}};
}

}  // namespace test_support
