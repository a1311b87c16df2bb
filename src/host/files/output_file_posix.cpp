// SPDX-License-Identifier: GPL-2.0-or-later
// A file without a name, written, then linked into place through its folder's descriptor.
#include "host/files/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>

#include "host/files/paths.h"
#include "host/files/target_folder.h"
#include "host/interrupt_requests.h"
#include "host/output.h"
#include "host/program_name.h"
#include "host/test_hooks.h"

namespace {

std::string describe(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

// A write to standard output or a FIFO ends on an interrupt instead of waiting for a reader that
// takes nothing; a file takes every write at once.
int write_all(int fd, const std::uint8_t* data, std::size_t size) {
    return write_with_way_out(fd, data, size, [] { return interrupt_requests() > 0; });
}

// A temporary file's name: the program's, then random letters.
constexpr std::string_view spare_prefix = "." PROGRAM_NAME "-";
constexpr std::string_view spare_letters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t spare_length = 10;

// A short name that is free now in the folder it is tried in; a name of the target's own plus a
// suffix could be too long for a legal target name.
std::string spare_name() {
    static thread_local std::minstd_rand random(std::random_device{}());
    std::string name(spare_prefix);
    for (std::size_t i = 0; i < spare_length; ++i) {
        name += spare_letters[random() % spare_letters.size()];
    }
    return name;
}

bool is_spare_name(std::string_view name) {
    return name.size() == spare_prefix.size() + spare_length && name.starts_with(spare_prefix) &&
           name.substr(spare_prefix.size()).find_first_not_of(spare_letters) ==
               std::string_view::npos;
}

// Every file this program makes is locked for as long as it is open, so a temporary name whose
// lock can be taken belongs to a run that has ended without taking it away (kill -9, a power
// cut). Such names, in a folder a file is made in, go: only names of our own pattern, regular
// files of this user with no other name, whose lock is free; nothing else is opened or touched.
void remove_ended_runs_temporaries(int folder) {
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (entries == nullptr) {
        if (listed >= 0) {
            ::close(listed);
        }
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (!is_spare_name(entry->d_name)) {
            continue;
        }
        // Looked at before it is opened: opening a FIFO or a device could wake or move whoever
        // uses it.
        struct stat named {};
        if (::fstatat(folder, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode) || named.st_nlink != 1 || named.st_uid != ::geteuid()) {
            continue;
        }
        const int fd = ::openat(folder, entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // Still the file looked at, its lock free, and still under that name once locked.
        const auto same = [&named](const struct stat& other) {
            return other.st_dev == named.st_dev && other.st_ino == named.st_ino;
        };
        struct stat opened {};
        struct stat again {};
        if (::fstat(fd, &opened) == 0 && same(opened) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folder, entry->d_name, &again, AT_SYMLINK_NOFOLLOW) == 0 && same(again)) {
            ::unlinkat(folder, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(entries);
}

// A file made private (0600) while it is written has, once whole, the mode the user's umask
// decides, as for any file the user makes.
void make_ordinary_file(int fd) {
    static const mode_t mask = [] {
        const mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    ::fchmod(fd, 0666 & ~mask);
}

// What follows the last slash: the name of a file in its folder.
std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string self_link(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

OutputFile OutputFile::create(const std::string& path, Temporary temporary) {
    return create(TargetFolder::open(directory_of(path)), path, temporary);
}

OutputFile OutputFile::create(const std::shared_ptr<TargetFolder>& folder, const std::string& path,
                              Temporary temporary) {
    const std::string name = base_name(path);
    struct stat status {};
    if (folder->complete() && ::fstatat(folder->made(), name.c_str(), &status, 0) == 0 &&
        (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) {
        // Not ours to replace: written into as it is. A FIFO nobody reads refuses at once rather
        // than waiting for ever.
        const int fd =
            ::openat(folder->made(), name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            throw FileError(errno == ENXIO ? "cannot write " + path + ": nobody reads it"
                                           : describe("cannot write", path, errno));
        }
        OutputFile stream(fd, path, nullptr, "");
        stream.stream_ = true;
        return stream;
    }
    OutputFile file = make(folder, path, temporary);
    stop_here_for_test(TestStop::after_temporary);
    return file;
}

OutputFile OutputFile::create_in(const std::string& directory, Temporary temporary) {
    return make(TargetFolder::open(directory), "a file in " + directory, temporary);
}

OutputFile OutputFile::make(std::shared_ptr<TargetFolder> folder, std::string path,
                            Temporary temporary) {
    if (folder->first_file()) {
        remove_ended_runs_temporaries(folder->waiting());
    }
    int fd = -1;
    if (temporary == Temporary::unnamed) {
        fd = ::openat(folder->waiting(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            throw FileError(describe("cannot create", path, errno));
        }
    }
    std::string name;
    for (int attempt = 0; fd < 0; ++attempt) {
        name = spare_name();
        fd = ::openat(folder->waiting(), name.c_str(),
                      O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && (errno != EEXIST || attempt == 100)) {
            // The line names the user's file; the temporary name is ours alone.
            throw FileError(describe("cannot create", path, errno));
        }
    }
    if (!name.empty()) {
        make_ordinary_file(fd);
    }
    // Held until the descriptor closes: a later run can tell a live temporary from a left one.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return {fd, std::move(path), std::move(folder), name};
}

OutputFile OutputFile::standard_output() {
    return {STDOUT_FILENO, "standard output", nullptr, ""};
}

OutputFile::~OutputFile() {
    if (pending_ || stream_) {
        ::close(fd_);
    }
    if (pending_ && !temporary_.empty()) {
        ::unlinkat(folder_->waiting(), temporary_.c_str(), 0);
    }
}

void OutputFile::flush() {
    if (buffer_.empty()) {
        return;
    }
    if (const int error = write_all(fd_, buffer_.data(), buffer_.size()); error != 0) {
        throw FileError(describe("cannot write", path_, error));
    }
    buffer_.clear();
}

void OutputFile::write(std::span<const std::uint8_t> bytes) {
    if (buffer_.size() + bytes.size() > buffer_limit) {
        flush();
    }
    if (bytes.size() >= buffer_limit) {
        if (const int error = write_all(fd_, bytes.data(), bytes.size()); error != 0) {
            throw FileError(describe("cannot write", path_, error));
        }
        return;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

// The temporary name was ours to write under; the file is given a name only if it still is our
// file, so a link someone swapped in is refused rather than put in place.
void OutputFile::check_temporary_is_ours() const {
    struct stat ours {};
    struct stat named {};
    if (::fstat(fd_, &ours) != 0 ||
        ::fstatat(folder_->waiting(), temporary_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        ours.st_dev != named.st_dev || ours.st_ino != named.st_ino) {
        throw FileError("cannot write " + path_ +
                        ": its temporary file was replaced by someone else");
    }
}

// Gives the file the name `name` in its folder, which is made now if it was missing; 0, or the
// error, EEXIST when the name is taken.
int OutputFile::link_as(const std::string& name) {
    const int folder = folder_->made();
    if (!temporary_.empty()) {
        check_temporary_is_ours();
        return ::linkat(folder_->waiting(), temporary_.c_str(), folder, name.c_str(), 0) == 0
                   ? 0
                   : errno;
    }
    return ::linkat(AT_FDCWD, self_link(fd_).c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0
               ? 0
               : errno;
}

void OutputFile::link_into_place() {
    const std::string name = base_name(path_);
    const int folder = folder_->made();
    if (!temporary_.empty()) {
        check_temporary_is_ours();
        if (::renameat(folder_->waiting(), temporary_.c_str(), folder, name.c_str()) != 0) {
            throw FileError(describe("cannot write", path_, errno));
        }
        temporary_.clear();
        return;
    }
    const int error = link_as(name);
    if (error == 0) {
        return;
    }
    if (error != EEXIST) {
        throw FileError(describe("cannot write", path_, error));
    }
    // An existing file is replaced in one step: the new one gets a spare name first.
    for (int attempt = 0;; ++attempt) {
        const std::string spare = spare_name();
        if (const int failed = link_as(spare); failed != 0) {
            if (failed == EEXIST && attempt < 100) {
                continue;
            }
            throw FileError(describe("cannot write", path_, failed));
        }
        if (::renameat(folder, spare.c_str(), folder, name.c_str()) != 0) {
            const int failed = errno;
            ::unlinkat(folder, spare.c_str(), 0);
            throw FileError(describe("cannot write", path_, failed));
        }
        return;
    }
}

void OutputFile::commit() {
    flush();
    if (stream_) {
        stream_ = false;
        if (::close(fd_) != 0) {
            throw FileError(describe("cannot write", path_, errno));
        }
        return;
    }
    if (!pending_) {
        return;
    }
    link_into_place();
    pending_ = false;
    if (::close(fd_) != 0) {
        throw FileError(describe("cannot write", path_, errno));
    }
}

bool OutputFile::link_if_free(const std::string& name) {
    flush();
    // A name the user is told about never shows an empty file, even after a power cut.
    if (!synced_) {
        if (::fsync(fd_) != 0) {
            throw FileError(describe("cannot write", path_, errno));
        }
        synced_ = true;
    }
    const int error = link_as(base_name(name));
    if (error == 0) {
        return true;
    }
    if (error == EEXIST) {
        return false;
    }
    throw FileError(describe("cannot write", name, error));
}
