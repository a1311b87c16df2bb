// SPDX-License-Identifier: GPL-2.0-or-later
// The held console in memory, through open_memstream.
#include <cstdlib>

#include "host/recorder/held_console.h"

HeldConsole::HeldConsole() : file_(open_memstream(&text_, &size_)) {}

HeldConsole::~HeldConsole() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    std::free(text_);
}

std::string HeldConsole::text() const {
    std::fflush(file_);
    return {text_, size_};
}
