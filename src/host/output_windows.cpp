// SPDX-License-Identifier: GPL-2.0-or-later
// Bounded writes and the standard descriptors on Windows. A pipe has no poll here, so writes go
// in pieces a pipe takes at once and the caller is asked between them; a reader that stops for
// good is left behind by the second stop request, which ends the program.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "host/output.h"
#include "host/windows/handles.h"

namespace {

bool stdout_closed = false;

constexpr std::size_t piece = 4096;

bool is_pipe(int fd) {
    const HANDLE handle = handle_of_descriptor(fd);
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_PIPE;
}

}  // namespace

int write_with_way_out(int fd, const void* data, std::size_t size,
                       const std::function<bool()>& give_up, std::size_t* taken) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const bool pipe = is_pipe(fd);
    std::size_t written = 0;
    int error = 0;
    while (written < size) {
        if (pipe && written > 0 && give_up && give_up()) {
            error = ECANCELED;
            break;
        }
        const std::size_t length = std::min(pipe ? piece : std::size_t{1} << 30, size - written);
        const int n = _write(fd, bytes + written, static_cast<unsigned>(length));
        if (n <= 0) {
            // A pipe whose reader went is EINVAL to the C library; the user's line says so.
            error = n < 0 ? (errno == EINVAL && pipe ? EPIPE : errno) : ENOSPC;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (taken != nullptr) {
        *taken = written;
    }
    return error;
}

void write_without_waiting(int fd, const void* data, std::size_t size) {
    // A console or a file takes it at once; a pipe's last line is not worth a wait.
    if (!is_pipe(fd)) {
        [[maybe_unused]] const int ignored = _write(fd, data, static_cast<unsigned>(size));
    }
}

void open_missing_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) == -1 || _get_osfhandle(fd) == -2) {
            const int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
            if (opened >= 0 && opened != fd) {
                _dup2(opened, fd);
                _close(opened);
            }
            if (fd == 1) {
                stdout_closed = true;
            }
        }
    }
    // The recordings' bytes go out as they are, never with a carriage return before each line
    // feed; the credit's lines keep the PC's own CR LF.
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
}

bool standard_output_was_closed() {
    return stdout_closed;
}
