// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The program's name as the user meets it: the command, the start of every line it writes on
// stderr, the window's title and its files' names. A macro, so that lines written from a signal
// handler can be whole string literals. The build's project name says the same for the
// installed files.
#define PROGRAM_NAME "starscroll"
