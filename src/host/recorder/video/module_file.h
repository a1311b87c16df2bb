// SPDX-License-Identifier: GPL-2.0-or-later
// The checks a file must pass before the program loads it as its video module: nothing of a
// file that fails them runs, not even its constructors.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// The build ID the linker gave this build's module, in lower-case hex; made by the build.
extern const char video_module_build_id[];

struct ModuleFile {
    int fd = -1;          // open for reading when the file passed
    bool found = false;   // whether there was a file at all
    std::string problem;  // why it was refused, when found and fd is -1
};

// Opens `path` and checks it: a regular file, owned by root or by `owner` (the program's own),
// writable by nobody else, a whole shared object (every part of it within the file), with the
// build ID `build_id`. The caller loads it through the descriptor, so the file checked is the
// file loaded.
ModuleFile open_module_file(const std::string& path, uid_t owner, std::string_view build_id);
