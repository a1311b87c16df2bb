// SPDX-License-Identifier: GPL-2.0-or-later
// Bounded writes, the standard descriptors, and the console's last lines.
#include "host/output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/interrupt_requests.h"
#include "host/report.h"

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

// "cannot write the credit to standard output: Broken pipe"
std::string console_failure(std::FILE* console, const char* what, const std::string& why) {
    const char* where = console == stderr ? "standard error" : "standard output";
    return std::string("cannot write ") + what + " to " + where + ": " + why;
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

void write_report_line(const std::string& line) {
    write_with_way_out(STDERR_FILENO, line.data(), line.size(),
                       [] { return interrupt_requests() > 0; });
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

namespace {

constexpr char interrupted_while[] = "interrupted while writing ";

}  // namespace

std::string write_console(std::FILE* console, const std::string& text, const char* what) {
    if (console == stdout && stdout_closed) {
        return console_failure(console, what, "it is closed");
    }
    errno = 0;
    if (std::fflush(console) != 0 || std::ferror(console) != 0) {
        return console_failure(console, what, std::strerror(errno != 0 ? errno : EIO));
    }
    const int fd = ::fileno(console);
    if (fd < 0) {  // a stream in memory, which takes everything at once
        return std::fwrite(text.data(), 1, text.size(), console) == text.size() &&
                       std::fflush(console) == 0
                   ? std::string()
                   : console_failure(console, what, "out of memory");
    }
    // A request that came before (the window's first Ctrl+C, which ends the run as Esc) asked
    // for this very credit; only one that comes while the reader stalls gives up on it.
    const int requests_before = interrupt_requests();
    const int error = write_with_way_out(fd, text.data(), text.size(), [requests_before] {
        return interrupt_requests() > requests_before;
    });
    if (error == ECANCELED) {
        return interrupted_while + std::string(what);
    }
    return error == 0 ? std::string() : console_failure(console, what, std::strerror(error));
}

bool is_interruption(const std::string& problem) {
    return problem.starts_with(interrupted_while);
}

HeldConsole::HeldConsole() : file_(open_memstream(&text_, &size_)) {}

HeldConsole::~HeldConsole() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    std::free(text_);
}

std::string HeldConsole::text() const {
    std::fflush(file_);
    return {text_, size_};
}
