// SPDX-License-Identifier: GPL-2.0-or-later
// The held console on Windows, which has no stream in memory: a temporary file in the user's
// temporary folder, kept in the cache rather than written out, and deleted when it is closed.
#include <windows.h>

#include <array>
#include <cwchar>

#include "host/held_console.h"

struct HeldConsole::Memory {};  // the file is all

HeldConsole::HeldConsole() {
    std::array<wchar_t, MAX_PATH + 1> folder{};
    std::array<wchar_t, MAX_PATH + 1> name{};
    if (GetTempPathW(static_cast<DWORD>(folder.size()), folder.data()) == 0 ||
        GetTempFileNameW(folder.data(), L"sta", 0, name.data()) == 0) {
        return;
    }
    // T: kept in the cache; D: deleted when closed, also when the program ends otherwise.
    file_ = _wfopen(name.data(), L"w+bTD");
}

HeldConsole::~HeldConsole() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

std::string HeldConsole::text() const {
    std::fflush(file_);
    std::string text;
    std::rewind(file_);
    std::array<char, 4096> piece{};
    for (std::size_t n; (n = std::fread(piece.data(), 1, piece.size(), file_)) > 0;) {
        text.append(piece.data(), n);
    }
    return text;
}
