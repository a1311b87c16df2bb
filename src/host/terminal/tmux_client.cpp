// SPDX-License-Identifier: GPL-2.0-or-later
// `tmux refresh-client`, spawned with its output on /dev/null and waited for with a bound.
#include "host/terminal/tmux_client.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

bool redraw_tmux_clients() {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return false;
    }
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    }
    char program[] = "tmux";
    char command[] = "refresh-client";
    char* arguments[] = {program, command, nullptr};
    pid_t child = -1;
    const int failed = posix_spawnp(&child, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return false;
    }
    // A tmux that answers at all does so in a few milliseconds; the picture waits meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
