// SPDX-License-Identifier: GPL-2.0-or-later
// Reading a file the program looks at on its own account (a settings file), which anyone may
// have turned into a FIFO, a device or something endless.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The first `limit` bytes of `path` when it is a regular file, else nothing. It is opened
// without blocking and checked before anything is read, so a FIFO, a terminal or a device in
// its place is nothing rather than a wait or a read without end.
std::optional<std::string> read_small_file(const std::string& path, std::size_t limit = 16384);
