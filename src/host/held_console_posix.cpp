// SPDX-License-Identifier: GPL-2.0-or-later
// The held console in memory, through open_memstream.
#include <cstdlib>

#include "host/held_console.h"

struct HeldConsole::Memory {
    char* text = nullptr;
    std::size_t size = 0;
};

HeldConsole::HeldConsole()
    : memory_(std::make_unique<Memory>()), file_(open_memstream(&memory_->text, &memory_->size)) {}

HeldConsole::~HeldConsole() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    std::free(memory_->text);
}

std::string HeldConsole::text() const {
    std::fflush(file_);
    return {memory_->text, memory_->size};
}
