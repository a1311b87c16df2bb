// SPDX-License-Identifier: GPL-2.0-or-later
// The checks a file must pass before the program loads it as its video module: nothing of a
// file that fails them runs, not even its constructors.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

// What tells this build's module from any other file: the build ID the linker gave it (which
// build), and a checksum of every byte the loader maps from it (that none of its code or data
// was damaged since, which the build ID alone does not show).
struct ModuleSeal {
    std::string_view build_id;  // in lower-case hex
    std::uint64_t mapped_checksum;
};

// This build's module's, made by the build from the module it linked (video_module_seal.cpp).
extern const ModuleSeal video_module_seal;

// The seal of the shared object open as `fd`, or why it has none: "is not a shared object of
// this machine", "is cut short".
struct ModuleContents {
    std::string problem;
    std::string build_id;
    std::uint64_t mapped_checksum = 0;
};
ModuleContents read_module_contents(int fd, std::uint64_t file_size);

struct ModuleFile {
    int fd = -1;          // open for reading when the file passed
    bool found = false;   // whether there was a file at all
    std::string problem;  // why it was refused, when found and fd is -1
};

// Opens `path` and checks it: a regular file, owned by root or by `owner` (the program's own),
// writable by nobody else, a whole shared object (every part of it within the file), with the
// seal `seal`. The caller loads it through the descriptor, so the file checked is the file
// loaded.
ModuleFile open_module_file(const std::string& path, uid_t owner, const ModuleSeal& seal);
