// SPDX-License-Identifier: GPL-2.0-or-later
// A file without a name, written, then linked into place.
#include "host/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "host/files/paths.h"
#include "host/interrupt_requests.h"
#include "host/output.h"
#include "host/program_name.h"
#include "host/test_hooks.h"

namespace {

std::string describe(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

// A write to standard output ends on an interrupt instead of waiting for a reader that takes
// nothing; a file takes every write at once.
int write_all(int fd, const std::uint8_t* data, std::size_t size) {
    return write_with_way_out(fd, data, size, [] { return interrupt_requests() > 0; });
}

// A short name in `directory` that is free now; a name of the target's own plus a suffix could
// be too long for a legal target name.
std::string spare_name(const std::string& directory) {
    static thread_local std::minstd_rand random(std::random_device{}());
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = directory + "/." PROGRAM_NAME "-";
    for (int i = 0; i < 10; ++i) {
        name += letters[random() % (sizeof letters - 1)];
    }
    return name;
}

// mkstemp makes a file private (0600); a recording or a screenshot is an ordinary file, whose
// mode the user's umask decides, as for any file the user makes.
void make_ordinary_file(int fd) {
    static const mode_t mask = [] {
        const mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    ::fchmod(fd, 0666 & ~mask);
}

constexpr std::size_t buffer_limit = 1 << 20;

}  // namespace

void write_whole_file(const std::string& path, std::span<const std::uint8_t> bytes,
                      Temporary temporary) {
    OutputFile file = OutputFile::create(path, temporary);
    file.write(bytes);
    file.commit();
}

OutputFile::OutputFile(int fd, std::string path, std::string directory, std::string temporary,
                       bool file)
    : fd_(fd),
      path_(std::move(path)),
      directory_(std::move(directory)),
      temporary_(std::move(temporary)),
      pending_(file) {
    buffer_.reserve(buffer_limit);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(other.fd_),
      path_(std::move(other.path_)),
      directory_(std::move(other.directory_)),
      temporary_(std::move(other.temporary_)),
      pending_(other.pending_),
      synced_(other.synced_),
      buffer_(std::move(other.buffer_)) {
    other.fd_ = -1;
    other.temporary_.clear();
    other.pending_ = false;
}

OutputFile OutputFile::create(const std::string& path, Temporary temporary) {
    OutputFile file = make(directory_of(path), path, temporary);
    stop_here_for_test(TestStop::after_temporary);
    return file;
}

OutputFile OutputFile::create_in(const std::string& directory, Temporary temporary) {
    return make(directory, "a file in " + directory, temporary);
}

OutputFile OutputFile::make(const std::string& directory, std::string path, Temporary temporary) {
    int fd = -1;
    if (temporary == Temporary::unnamed) {
        fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            throw FileError(describe("cannot create a file in", directory, errno));
        }
    }
    std::string name;
    if (fd < 0) {
        name = directory + "/." PROGRAM_NAME "-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            throw FileError(describe("cannot create", name, errno));
        }
        make_ordinary_file(fd);
    }
    return {fd, std::move(path), directory, name, true};
}

OutputFile OutputFile::standard_output() {
    return OutputFile(STDOUT_FILENO, "standard output", "", "", false);
}

OutputFile::~OutputFile() {
    if (pending_) {
        ::close(fd_);
        if (!temporary_.empty()) {
            ::unlink(temporary_.c_str());
        }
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

void OutputFile::write(const std::string& text) {
    write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The temporary name was ours to write under; the file is given a name only if it still is our
// file, so a link someone swapped in is refused rather than put in place.
void OutputFile::check_temporary_is_ours() const {
    struct stat ours {};
    struct stat named {};
    if (::fstat(fd_, &ours) != 0 || ::lstat(temporary_.c_str(), &named) != 0 ||
        ours.st_dev != named.st_dev || ours.st_ino != named.st_ino) {
        throw FileError("cannot write " + path_ + ": its temporary file " + temporary_ +
                        " was replaced by someone else");
    }
}

void OutputFile::link_into_place() {
    if (!temporary_.empty()) {
        check_temporary_is_ours();
        if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
            throw FileError(describe("cannot write", path_, errno));
        }
        temporary_.clear();
        return;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return;
    }
    if (errno != EEXIST) {
        throw FileError(describe("cannot write", path_, errno));
    }
    // An existing file is replaced in one step: the new one gets a spare name first.
    for (int attempt = 0;; ++attempt) {
        const std::string spare = spare_name(directory_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, spare.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST && attempt < 100) {
                continue;
            }
            throw FileError(describe("cannot write", path_, errno));
        }
        if (::rename(spare.c_str(), path_.c_str()) != 0) {
            const int error = errno;
            ::unlink(spare.c_str());
            throw FileError(describe("cannot write", path_, error));
        }
        return;
    }
}

void OutputFile::commit() {
    flush();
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
    int linked = 0;
    if (!temporary_.empty()) {
        check_temporary_is_ours();
        linked = ::link(temporary_.c_str(), name.c_str());
    } else {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    }
    if (linked == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    throw FileError(describe("cannot write", name, errno));
}
