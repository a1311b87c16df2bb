// Temporary file, write, close, rename: a reader never sees a half-written file.
#include "host/recorder/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string describe(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

// mkstemp makes the file private; a recording is an ordinary file like any other.
void make_ordinary(int fd) {
    static const mode_t mask = [] {
        const mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    ::fchmod(fd, 0666 & ~mask);
}

// Writes everything or returns the error number (ENOSPC when the disk takes nothing more).
int write_all(int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? errno : ENOSPC;
        }
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

int make_temporary(const std::string& path, std::string& temporary) {
    temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        throw RecordError(describe("cannot create", temporary, errno));
    }
    make_ordinary(fd);
    return fd;
}

constexpr std::size_t buffer_limit = 1 << 20;

}  // namespace

void write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::string temporary;
    const int fd = make_temporary(path, temporary);
    if (const int error = write_all(fd, bytes.data(), bytes.size()); error != 0) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw RecordError(describe("cannot write", path, error));
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throw RecordError(describe("cannot write", path, error));
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throw RecordError(describe("cannot write", path, error));
    }
}

std::string check_writable_directory(const std::string& directory) {
    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0) {
        return describe("cannot record into", directory, errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        return "cannot record into " + directory + ": not a directory";
    }
    if (::access(directory.c_str(), W_OK | X_OK) != 0) {
        return describe("cannot record into", directory, errno);
    }
    return {};
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

OutputFile::OutputFile(int fd, std::string path, std::string temporary)
    : fd_(fd), path_(std::move(path)), temporary_(std::move(temporary)) {
    buffer_.reserve(buffer_limit);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(other.fd_),
      path_(std::move(other.path_)),
      temporary_(std::move(other.temporary_)),
      buffer_(std::move(other.buffer_)) {
    other.fd_ = -1;
    other.temporary_.clear();
}

OutputFile OutputFile::create(const std::string& path) {
    std::string temporary;
    const int fd = make_temporary(path, temporary);
    return OutputFile(fd, path, temporary);
}

OutputFile OutputFile::standard_output() {
    return OutputFile(STDOUT_FILENO, "standard output", "");
}

OutputFile::~OutputFile() {
    if (!temporary_.empty()) {
        ::close(fd_);
        ::unlink(temporary_.c_str());
    }
}

void OutputFile::flush() {
    if (buffer_.empty()) {
        return;
    }
    if (const int error = write_all(fd_, buffer_.data(), buffer_.size()); error != 0) {
        throw RecordError(describe("cannot write", path_, error));
    }
    buffer_.clear();
}

void OutputFile::write(std::span<const std::uint8_t> bytes) {
    if (buffer_.size() + bytes.size() > buffer_limit) {
        flush();
    }
    if (bytes.size() >= buffer_limit) {
        if (const int error = write_all(fd_, bytes.data(), bytes.size()); error != 0) {
            throw RecordError(describe("cannot write", path_, error));
        }
        return;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void OutputFile::write(const std::string& text) {
    write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void OutputFile::commit() {
    flush();
    if (temporary_.empty()) {
        return;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        throw RecordError(describe("cannot write", path_, errno));
    }
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        throw RecordError(describe("cannot write", path_, errno));
    }
    temporary_.clear();
}
