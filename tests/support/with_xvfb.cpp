// SPDX-License-Identifier: GPL-2.0-or-later
// with_xvfb COMMAND [ARGUMENT...]: runs the command with DISPLAY set to an Xvfb server of its
// own, stopped again afterwards, for the tests that are scripts. Exits with the command's
// status, or 77 (skipped) when no server can be started.
#include <cstdio>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/xvfb.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: with_xvfb COMMAND [ARGUMENT...]\n", stderr);
        return 2;
    }
    const test_support::Xvfb server;
    if (!server.ok()) {
        std::fprintf(stderr, "with_xvfb: %s\n", server.problem().c_str());
        return 77;
    }
    test_support::Launch launch(std::vector<std::string>(argv + 1, argv + argc),
                                {{"DISPLAY", server.display()}}, {"WAYLAND_DISPLAY"});
    launch.in = test_support::Stream::inherited();
    launch.out = test_support::Stream::inherited();
    launch.err = test_support::Stream::inherited();
    return test_support::Child(launch).wait_to_end().status;
}
