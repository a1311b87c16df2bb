// The intro's entry: start-up, the frame loop and the exit with the credit.
#pragma once

#include <cstdint>

// CR LF "Code by Tolvane." CR LF, ended by the '$' that DOS's string output stops at.
inline constexpr char exit_credit[] = "\r\nCode by Tolvane.\r\n$";
static_assert(sizeof(exit_credit) == 22 && exit_credit[20] == '$', "21 bytes with the '$'");

inline constexpr std::uint8_t scan_code_escape = 1;

// Runs until Esc, fades out, prints the credit and ends the program; never returns.
[[noreturn]] void run_intro();
