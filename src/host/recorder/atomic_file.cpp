// Temporary file, write, close, rename: a reader never sees a half-written picture.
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

}  // namespace

void write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        throw RecordError(describe("cannot create", temporary, errno));
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(temporary.c_str());
            throw RecordError(describe("cannot write", path, error));
        }
        written += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; a picture is an ordinary file like any other.
    static const mode_t mask = [] {
        const mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    ::fchmod(fd, 0666 & ~mask);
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
