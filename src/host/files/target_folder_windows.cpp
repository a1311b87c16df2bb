// SPDX-License-Identifier: GPL-2.0-or-later
// The target's folder on Windows, held by name: Windows opens no folder as a descriptor to make
// files in, so the folders are looked at one by one and the missing ones made when the file is
// put in place.
#include <windows.h>

#include "host/files/output_file.h"
#include "host/files/target_folder.h"
#include "host/windows/wide_text.h"

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// "C:\", "\\server\share\", "\" or nothing: where the walk starts.
std::string root_of(const std::string& directory) {
    if (directory.size() >= 2 && directory[1] == ':') {
        return directory.substr(0, directory.size() >= 3 && is_separator(directory[2]) ? 3 : 2);
    }
    if (directory.size() >= 2 && is_separator(directory[0]) && is_separator(directory[1])) {
        std::size_t at = directory.find_first_of("/\\", 2);  // the server
        at = at == std::string::npos ? directory.size() : directory.find_first_of("/\\", at + 1);
        return at == std::string::npos ? directory + "\\" : directory.substr(0, at + 1);
    }
    return !directory.empty() && is_separator(directory[0]) ? directory.substr(0, 1) : "";
}

std::string joined(const std::string& folder, const std::string& part) {
    if (folder.empty()) {
        return part;
    }
    return folder + (is_separator(folder.back()) || folder.back() == ':' ? "" : "\\") + part;
}

}  // namespace

std::shared_ptr<TargetFolder> TargetFolder::open(const std::string& directory) {
    const std::string refused = "cannot write into " + directory + ": ";
    const std::string root = root_of(directory);
    std::string walked = root;
    std::vector<std::string> missing;
    std::size_t at = root.size();
    while (at <= directory.size()) {
        std::size_t end = directory.find_first_of("/\\", at);
        end = end == std::string::npos ? directory.size() : end;
        const std::string part = directory.substr(at, end - at);
        at = end + 1;
        if (part.empty() || (part == "." && missing.empty())) {
            continue;
        }
        if (!missing.empty()) {
            if (part == "..") {
                missing.pop_back();
            } else if (part != ".") {
                missing.push_back(part);
            }
            continue;
        }
        const std::string next = joined(walked, part);
        const DWORD attributes = GetFileAttributesW(wide_text(next).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
                missing.push_back(part);
                continue;
            }
            throw FileError(refused + system_message(error));
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            throw FileError(refused + next + " is not a directory");
        }
        walked = next;
    }
    auto folder = std::shared_ptr<TargetFolder>(new TargetFolder(directory, 0, std::move(missing)));
    folder->existing_ = walked.empty() ? "." : walked;
    return folder;
}

TargetFolder::TargetFolder(std::string directory, int existing, std::vector<std::string> missing)
    : directory_(std::move(directory)), fds_{existing}, missing_(std::move(missing)) {}

TargetFolder::~TargetFolder() {
    // A folder made but not kept, and empty, goes again, deepest first.
    std::string path = existing_;
    std::vector<std::string> made;
    for (std::size_t i = 0; i < ours_.size(); ++i) {
        path = joined(path, missing_[i]);
        made.push_back(path);
    }
    for (std::size_t i = ours_.size(); i > 0 && !keep_; --i) {
        if (ours_[i - 1] && RemoveDirectoryW(wide_text(made[i - 1]).c_str()) == 0) {
            break;
        }
    }
}

bool TargetFolder::complete() const {
    return missing_.empty();
}

std::string TargetFolder::made_path() {
    made();
    std::string path = existing_;
    for (const std::string& part : missing_) {
        path = joined(path, part);
    }
    return path;
}

int TargetFolder::made() {
    const std::lock_guard lock(mutex_);
    std::string path = existing_;
    for (std::size_t i = 0; i < ours_.size(); ++i) {
        path = joined(path, missing_[i]);
    }
    while (ours_.size() < missing_.size()) {
        const std::string& part = missing_[ours_.size()];
        path = joined(path, part);
        const bool new_folder = CreateDirectoryW(wide_text(path).c_str(), nullptr) != 0;
        if (!new_folder) {
            const DWORD error = GetLastError();
            const DWORD attributes = GetFileAttributesW(wide_text(path).c_str());
            if (error != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES ||
                (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                throw FileError("cannot write into " + directory_ + ": cannot make " + part + ": " +
                                system_message(error));
            }
        }
        ours_.push_back(new_folder);
    }
    return 0;
}

void TargetFolder::keep() {
    const std::lock_guard lock(mutex_);
    keep_ = true;
}
