// SPDX-License-Identifier: GPL-2.0-or-later
// The report line's way out, and the console's last lines, on every system.
#include "host/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/interrupt_requests.h"
#include "host/report.h"

namespace {

// "cannot write the credit to standard output: Broken pipe"
std::string console_failure(std::FILE* console, const char* what, const std::string& why) {
    const char* where = console == stderr ? "standard error" : "standard output";
    return std::string("cannot write ") + what + " to " + where + ": " + why;
}

}  // namespace

void write_report_line(const std::string& line) {
    write_with_way_out(STDERR_FILENO, line.data(), line.size(),
                       [] { return interrupt_requests() > 0; });
}

namespace {

constexpr char interrupted_while[] = "interrupted while writing ";

}  // namespace

std::string write_console(std::FILE* console, const std::string& text, const char* what) {
    if (console == stdout && standard_output_was_closed()) {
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
