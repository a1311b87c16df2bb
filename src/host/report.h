// How the host program ends on a failure: one line on stderr, a status that says what kind.
#pragma once

#include <string>

inline constexpr int exit_failure = 1;        // something could not be done (a write, a display)
inline constexpr int exit_usage = 2;          // the command line was wrong
inline constexpr int exit_interrupted = 130;  // Ctrl+C or SIGTERM ended it early

// Prints "intro: <message>" on stderr and returns `status`.
int report_failure(int status, const std::string& message);
