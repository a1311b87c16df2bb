// SPDX-License-Identifier: GPL-2.0-or-later
// What the intro prints, kept until it can be written out whole (a recording known complete,
// the live run's credit on the main thread): in memory on POSIX, in a temporary file that goes
// when closed on Windows.
#pragma once

#include <cstdio>
#include <memory>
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
    struct Memory;  // what the system keeps the text in, besides the stream
    std::unique_ptr<Memory> memory_;
    std::FILE* file_ = nullptr;
};
