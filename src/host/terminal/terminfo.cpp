// SPDX-License-Identifier: GPL-2.0-or-later
// The compiled terminfo format (term(5)): a header of six little-endian shorts, the names, the
// booleans, the numbers, then the string offsets, of which "cup" is the eleventh.
#include "host/terminal/terminfo.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

namespace {

constexpr int legacy_magic = 0432;
constexpr int wide_numbers_magic = 01036;  // numbers of four bytes instead of two
constexpr std::size_t cursor_move_index = 10;
constexpr std::streamsize largest_description = 1 << 16;  // term(5) allows no more

std::string variable(const std::vector<std::string>& environment, std::string_view name) {
    for (const std::string& entry : environment) {
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
            entry[name.size()] == '=') {
            return entry.substr(name.size() + 1);
        }
    }
    return {};
}

int short_at(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
}

// The folders ncurses looks in, in its order.
std::vector<std::string> description_folders(const std::vector<std::string>& environment) {
    std::vector<std::string> folders;
    if (const std::string own = variable(environment, "TERMINFO"); !own.empty()) {
        folders.push_back(own);
    }
    if (const std::string home = variable(environment, "HOME"); !home.empty()) {
        folders.push_back(home + "/.terminfo");
    }
    std::string listed = variable(environment, "TERMINFO_DIRS");
    for (std::size_t at = 0; !listed.empty() && at <= listed.size();) {
        const std::size_t end = std::min(listed.find(':', at), listed.size());
        if (end > at) {
            folders.push_back(listed.substr(at, end - at));
        }
        at = end + 1;
    }
    for (const char* system : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        folders.emplace_back(system);
    }
    return folders;
}

}  // namespace

bool description_lacks_cursor_move(std::string_view description) {
    constexpr std::size_t header = 12;
    if (description.size() < header) {
        return false;
    }
    const int magic = short_at(description, 0);
    if (magic != legacy_magic && magic != wide_numbers_magic) {
        return false;  // not a description: nothing is known
    }
    // Each count is at most 32767 and the description 64 KB, so no sum below overflows.
    const auto names = static_cast<std::size_t>(short_at(description, 2));
    const auto booleans = static_cast<std::size_t>(short_at(description, 4));
    const auto numbers = static_cast<std::size_t>(short_at(description, 6));
    const auto strings = static_cast<std::size_t>(short_at(description, 8));
    if (names > 0x7FFF || booleans > 0x7FFF || numbers > 0x7FFF || strings > 0x7FFF) {
        return false;
    }
    std::size_t at = header + names + booleans;
    at += at % 2;  // the numbers start on an even byte
    at += numbers * (magic == wide_numbers_magic ? 4 : 2);
    if (strings <= cursor_move_index) {
        return true;
    }
    const std::size_t offset_at = at + 2 * cursor_move_index;
    if (offset_at + 2 > description.size()) {
        return false;  // cut short: nothing is known
    }
    // An absent string's offset is -1 (or -2, cancelled): anything of 0x8000 and more.
    return short_at(description, offset_at) >= 0x8000;
}

bool terminal_description_lacks_cursor_move(const std::string& term,
                                            const std::vector<std::string>& environment) {
    if (term.find('/') != std::string::npos || term.front() == '.') {
        return false;  // no name of a description; never a path to read
    }
    for (const std::string& folder : description_folders(environment)) {
        std::string path = folder;
        path += '/';
        path += term.front();
        path += '/';
        path += term;
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            continue;
        }
        std::string description(static_cast<std::size_t>(largest_description), '\0');
        file.read(description.data(), largest_description);
        description.resize(static_cast<std::size_t>(file.gcount()));
        return description_lacks_cursor_move(description);
    }
    return false;
}
