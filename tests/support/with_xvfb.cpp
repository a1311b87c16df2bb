// SPDX-License-Identifier: GPL-2.0-or-later
// with_xvfb COMMAND [ARGUMENT...]: runs the command with DISPLAY set to an Xvfb server of its
// own, stopped again afterwards, for the tests that are scripts. Exits with the command's
// status, or 77 (skipped) when no server can be started.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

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
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("DISPLAY", server.display().c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::execvp(argv[1], argv + 1);
        std::perror("with_xvfb");
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        std::perror("with_xvfb");
        return 1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
