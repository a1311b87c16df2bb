// SPDX-License-Identifier: GPL-2.0-or-later
// Writing the program's output so that nothing can hold it for ever: a reader that stalls (a
// pipe nobody reads, a terminal whose client is stopped) is waited for only as long as the
// caller allows, and the standard descriptors are always open, so no other file takes their place.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// Writes all `size` bytes to `fd`. Whenever a signal arrives or a tenth of a second passes with
// the reader taking nothing, `give_up` is asked; when it says yes the rest is dropped. Returns 0
// when everything was written, ECANCELED when it gave up, else the failure's error number
// (ENOSPC for a disk that takes nothing more). A descriptor that would block is written in pieces
// a pipe or a terminal takes at once, so no write waits in the kernel. `taken`, when given, is
// set to how many bytes the reader took.
int write_with_way_out(int fd, const void* data, std::size_t size,
                       const std::function<bool()>& give_up, std::size_t* taken = nullptr);

// What `fd` takes at once of `size` bytes, and nothing more: for the last resort, which must end
// the program whatever the terminal does. Async-signal-safe; the descriptor's flags, shared with
// the shell, are as they were afterwards.
void write_without_waiting(int fd, const void* data, std::size_t size);

// Opens /dev/null onto any of descriptors 0, 1 and 2 that is closed, so that the first file or
// socket the program opens cannot become its standard output. Call first thing in main.
void open_missing_standard_descriptors();
// Whether standard output was closed when the program started (and is /dev/null now).
bool standard_output_was_closed();

// Writes `text` whole to `console` after what stdio holds for it; else the one line that says
// why not, e.g. "cannot write the credit to standard output: Broken pipe". A reader that stalls
// is waited for until a stop request comes that was not there when the write began; then the
// line is "interrupted while writing the credit". `what` names the text.
std::string write_console(std::FILE* console, const std::string& text, const char* what);
// Whether a line of write_console's says that a stop request cut the write short, so that the
// status is that of the request (128 + its number), not a failure's.
bool is_interruption(const std::string& problem);
