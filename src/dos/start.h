// SPDX-License-Identifier: GPL-2.0-or-later
// Where a DOS program's start-up code (start.cpp) hands over to the program's own main.
#pragma once

// What the start-up code calls once the program's memory is ready; it never returns.
extern "C" [[noreturn]] void program_main();
