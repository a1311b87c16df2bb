// SPDX-License-Identifier: GPL-2.0-or-later
// The folder of a name on Windows is what comes before its last slash or backslash, a drive's
// "C:" being a folder too.
#include "host/files/paths.h"

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) {
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
    }
    if (slash == 0 || (slash == 2 && path[1] == ':')) {
        return path.substr(0, slash + 1);
    }
    return path.substr(0, slash);
}
