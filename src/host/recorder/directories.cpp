// SPDX-License-Identifier: GPL-2.0-or-later
// mkdir for each missing folder, and rmdir for each of them again on failure; the target's
// folder looked at before any work starts.
#include "host/recorder/directories.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

MadeDirectories::~MadeDirectories() {
    for (const std::string& folder : made_) {
        if (::rmdir(folder.c_str()) != 0) {
            break;  // not empty, and neither are the folders around it
        }
    }
}

std::string MadeDirectories::make(const std::string& directory) {
    std::string path;
    std::size_t at = 0;
    if (directory.starts_with('/')) {
        path = "/";
        at = 1;
    }
    while (at <= directory.size()) {
        std::size_t end = directory.find('/', at);
        if (end == std::string::npos) {
            end = directory.size();
        }
        const std::string part = directory.substr(at, end - at);
        at = end + 1;
        if (part.empty()) {
            continue;
        }
        if (!path.empty() && !path.ends_with('/')) {
            path += '/';
        }
        path += part;
        if (part == "." || part == "..") {
            continue;  // exists once the folder before it does
        }
        if (::mkdir(path.c_str(), 0777) == 0) {
            made_.insert(made_.begin(), path);
            continue;
        }
        const int error = errno;
        struct stat status {};
        std::string problem = "cannot record into " + directory;
        if (error == EEXIST && ::stat(path.c_str(), &status) == 0) {
            if (S_ISDIR(status.st_mode)) {
                continue;
            }
            problem.append(": ").append(path).append(" is not a directory");
            return problem;
        }
        problem.append(": cannot make ").append(path).append(": ").append(std::strerror(error));
        return problem;
    }
    return {};
}

std::string check_writable_directory(const std::string& directory) {
    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0) {
        return "cannot record into " + directory + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        return "cannot record into " + directory + ": not a directory";
    }
    if (::access(directory.c_str(), W_OK | X_OK) != 0) {
        return "cannot record into " + directory + ": " + std::strerror(errno);
    }
    return {};
}
