// SPDX-License-Identifier: GPL-2.0-or-later
// How the host program ends on a failure: one line on stderr, a status that says what kind.
#pragma once

#include <string>
#include <string_view>

inline constexpr int exit_failure = 1;  // something could not be done (a write, a display)
inline constexpr int exit_usage = 2;    // the command line was wrong

// (A stop request ends a run with interrupted_status(), 128 + the signal's number.)

// `text` with its control characters (a name's newline, a terminal's escape, a C1 control such
// as UTF-8's CSI) spelled out, as \n, \e, \x07 or \xc2\x9b, so what a user typed cannot reach
// the terminal as a command or break the line. A byte that is not part of UTF-8 is spelled out
// too, since a terminal reading 8-bit controls takes 0x9b alone for CSI.
std::string visible(std::string_view text);

// Prints "starscroll: <message>" on stderr, control characters made visible, and returns `status`.
int report_failure(int status, const std::string& message);

// The same line for what is not a failure (a screenshot saved, a note after the terminal run).
void report_note(const std::string& message);

// How the line reaches stderr: on the desktop so that a terminal that stopped reading cannot
// hold the program once a stop request came (output.cpp); in the browser, to the page's console.
void write_report_line(const std::string& line);

// Whether report_failure has printed its line (safe on any thread).
bool failure_reported();
