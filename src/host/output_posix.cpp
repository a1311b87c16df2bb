// SPDX-License-Identifier: GPL-2.0-or-later
// Bounded writes and the standard descriptors on POSIX: poll says when a pipe has room.
#include "host/output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

bool stdout_closed = false;

// What a pipe or a terminal takes in one write once poll says it has room: a pipe's atomic size.
constexpr std::size_t piece = 4096;

// Files, disks and devices such as /dev/null take every write at once; pipes, terminals and
// sockets may not.
bool may_block(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISBLK(status.st_mode) ||
                                          (S_ISCHR(status.st_mode) && ::isatty(fd) == 0));
}

// Writes as write_with_way_out does; `written` counts what the reader took.
int write_counting(int fd, const void* data, std::size_t size, const std::function<bool()>& give_up,
                   std::size_t& written) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const bool stalls = may_block(fd);
    written = 0;
    while (written < size) {
        if (stalls) {
            pollfd watched{fd, POLLOUT, 0};
            const int ready = ::poll(&watched, 1, 100);
            if (ready <= 0) {
                if (ready < 0 && errno != EINTR) {
                    return errno;
                }
                if (give_up && give_up()) {
                    return ECANCELED;
                }
                continue;
            }
            if ((watched.revents & (POLLERR | POLLNVAL)) != 0 && (watched.revents & POLLOUT) == 0) {
                return (watched.revents & POLLNVAL) != 0 ? EBADF : EPIPE;
            }
        }
        const std::size_t length = stalls ? std::min(piece, size - written) : size - written;
        const ssize_t n = ::write(fd, bytes + written, length);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            if (give_up && give_up()) {
                return ECANCELED;
            }
            continue;
        }
        if (n <= 0) {
            return n < 0 ? errno : ENOSPC;
        }
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace

int write_with_way_out(int fd, const void* data, std::size_t size,
                       const std::function<bool()>& give_up, std::size_t* taken) {
    std::size_t written = 0;
    const int error = write_counting(fd, data, size, give_up, written);
    if (taken != nullptr) {
        *taken = written;
    }
    return error;
}

void write_without_waiting(int fd, const void* data, std::size_t size) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) {
        return;
    }
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    [[maybe_unused]] const ssize_t ignored = ::write(fd, data, size);
    ::fcntl(fd, F_SETFL, flags);
}

void open_missing_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free descriptor is this one, since those below it are open.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
        if (fd == 1) {
            stdout_closed = true;
        }
    }
}

bool standard_output_was_closed() {
    return stdout_closed;
}
