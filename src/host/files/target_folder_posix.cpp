// SPDX-License-Identifier: GPL-2.0-or-later
// Walking to the target's folder one name at a time, each step from the descriptor of the last.
#include "host/files/target_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/files/output_file.h"

namespace {

constexpr int folder_flags = O_PATH | O_DIRECTORY | O_CLOEXEC;

std::vector<std::string> parts_of(const std::string& directory) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= directory.size()) {
        std::size_t end = directory.find('/', at);
        if (end == std::string::npos) {
            end = directory.size();
        }
        if (end > at) {
            parts.push_back(directory.substr(at, end - at));
        }
        at = end + 1;
    }
    return parts;
}

}  // namespace

std::shared_ptr<TargetFolder> TargetFolder::open(const std::string& directory) {
    const std::string refused = "cannot write into " + directory + ": ";
    int fd = ::open(directory.starts_with('/') ? "/" : ".", folder_flags);
    if (fd < 0) {
        throw FileError(refused + std::strerror(errno));
    }
    std::string walked = directory.starts_with('/') ? "/" : "";
    std::vector<std::string> missing;
    for (const std::string& part : parts_of(directory)) {
        if (!missing.empty()) {
            // Below a missing folder: names only, as mkdir -p takes them.
            if (part == "..") {
                missing.pop_back();
            } else if (part != ".") {
                missing.push_back(part);
            }
            continue;
        }
        walked += (walked.empty() || walked.ends_with('/') ? "" : "/") + part;
        const int next = ::openat(fd, part.c_str(), folder_flags);
        if (next >= 0) {
            ::close(fd);
            fd = next;
            continue;
        }
        const int error = errno;
        if (error == ENOENT) {
            missing.push_back(part);
            continue;
        }
        ::close(fd);
        if (error == ENOTDIR) {
            throw FileError(refused + walked + " is not a directory");
        }
        throw FileError(refused + std::strerror(error));
    }
    // New files are made in the folder that exists: it must take them.
    if (::faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        const int error = errno;
        ::close(fd);
        throw FileError(refused + std::strerror(error));
    }
    return std::shared_ptr<TargetFolder>(new TargetFolder(directory, fd, std::move(missing)));
}

TargetFolder::TargetFolder(std::string directory, int existing, std::vector<std::string> missing)
    : directory_(std::move(directory)), fds_{existing}, missing_(std::move(missing)) {}

TargetFolder::~TargetFolder() {
    // A folder made but not kept, and empty, is taken away from the one it was made in.
    for (std::size_t i = ours_.size(); i > 0 && !keep_; --i) {
        if (ours_[i - 1] && ::unlinkat(fds_[i - 1], missing_[i - 1].c_str(), AT_REMOVEDIR) != 0) {
            break;  // not empty, and neither are the folders around it
        }
    }
    for (const int fd : fds_) {
        ::close(fd);
    }
}

bool TargetFolder::complete() const {
    return missing_.empty();
}

int TargetFolder::made() {
    const std::lock_guard lock(mutex_);
    while (fds_.size() <= missing_.size()) {
        const std::string& part = missing_[fds_.size() - 1];
        const bool new_folder = ::mkdirat(fds_.back(), part.c_str(), 0777) == 0;
        if (!new_folder && errno != EEXIST) {
            throw FileError("cannot write into " + directory_ + ": cannot make " + part + ": " +
                            std::strerror(errno));
        }
        // One made here is opened without following a link someone may have put in its place.
        const int fd =
            ::openat(fds_.back(), part.c_str(), folder_flags | (new_folder ? O_NOFOLLOW : 0));
        if (fd < 0) {
            throw FileError("cannot write into " + directory_ + ": " + part +
                            " is not a directory");
        }
        fds_.push_back(fd);
        ours_.push_back(new_folder);
    }
    return fds_.back();
}

void TargetFolder::keep() {
    const std::lock_guard lock(mutex_);
    keep_ = true;
}
