// SPDX-License-Identifier: GPL-2.0-or-later
// Starting and stopping Xvfb with -displayfd, which reports the display number once it is ready.
#include "support/xvfb.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/program_runner.h"

namespace test_support {

// display_ is set last, so ok() stays false on every early return, and problem_ then says why.
Xvfb::Xvfb(const std::vector<std::string>& arguments) {
    if (!tool_on_path("Xvfb")) {
        problem_ = "Xvfb is not installed (Debian package xvfb)";
        return;
    }
    // The server writes its display number into ready[1]; this process reads it from ready[0].
    int ready[2];
    if (::pipe(ready) != 0) {
        problem_ = "no pipe for Xvfb";
        return;
    }
    Launch launch({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "1280x1024x24",
                   "-nolisten", "tcp", "-noreset"});
    launch.command.insert(launch.command.end(), arguments.begin(), arguments.end());
    launch.out = Stream::null_device();
    launch.err = Stream::null_device();
    launch.ends_with_the_test = true;  // a test that crashes leaves no server behind
    // The child must keep this descriptor open under the number given to -displayfd.
    launch.kept = {ready[1]};
    // Our copy of the write end is closed right after the start; otherwise a server that died
    // would give no end of file, and the loop would wait for its timeout.
    server_.emplace(launch);
    ::close(ready[1]);
    std::string number;
    pollfd waiting{ready[0], POLLIN, 0};
    // The 20 seconds apply to each byte. "12" and a newline give ":12"; end of file or a timeout
    // ends the loop too.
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

// Waiting for the exit means the server is gone before the next test starts one.
Xvfb::~Xvfb() {
    if (server_) {
        server_->signal(SIGTERM);
        server_->wait();
    }
}

}  // namespace test_support
