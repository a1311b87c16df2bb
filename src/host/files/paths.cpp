// SPDX-License-Identifier: GPL-2.0-or-later
// The folder of a name is what comes before its last slash.
#include "host/files/paths.h"

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}
