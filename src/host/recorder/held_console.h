// SPDX-License-Identifier: GPL-2.0-or-later
// What the intro prints during a recording, kept until the recording is known to be complete:
// in memory on POSIX, in a temporary file that goes when closed on Windows.
#pragma once

#include <cstdio>
#include <string>

class HeldConsole {
  public:
    HeldConsole();
    HeldConsole(const HeldConsole&) = delete;
    HeldConsole& operator=(const HeldConsole&) = delete;
    ~HeldConsole();

    // nullptr when it could not be made.
    std::FILE* file() const { return file_; }
    std::string text() const;

  private:
    char* text_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_ = nullptr;
};
