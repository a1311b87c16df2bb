// SPDX-License-Identifier: GPL-2.0-or-later
// The intro's entry: start-up, the frame loop and the exit with the credit.
#pragma once

// CR LF "Code by Tolvane." CR LF, ended by the '$' that DOS's string output stops at.
inline constexpr char exit_credit[] = "\r\nCode by Tolvane.\r\n$";
static_assert(sizeof(exit_credit) == 22 && exit_credit[20] == '$', "21 bytes with the '$'");

// Runs until Esc, fades out, prints the credit and ends the program; never returns.
[[noreturn]] void run_intro();

// The intro's state lives as long as the program; a host that runs it more than once in one
// process (tests, benchmarks) starts each run afresh with this: the stars, the band and the saved
// palette as they are before the first frame.
void reset_intro();
