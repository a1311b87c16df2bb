// SPDX-License-Identifier: GPL-2.0-or-later
// How the host program ends on a failure: one line on stderr, a status that says what kind.
#pragma once

#include <string>
#include <string_view>

inline constexpr int exit_failure = 1;        // something could not be done (a write, a display)
inline constexpr int exit_usage = 2;          // the command line was wrong
inline constexpr int exit_interrupted = 130;  // Ctrl+C, SIGTERM, SIGHUP or SIGQUIT ended it early

// `text` with its control characters (a name's newline, a terminal's escape) spelled out, as
// \n, \e or \x07, so what a user typed cannot reach the terminal as a command or break the line.
std::string visible(std::string_view text);

// Prints "starscroll: <message>" on stderr, control characters made visible, and returns `status`.
int report_failure(int status, const std::string& message);

// Whether report_failure has printed its line (safe on any thread).
bool failure_reported();
