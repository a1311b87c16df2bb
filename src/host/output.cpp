// SPDX-License-Identifier: GPL-2.0-or-later
// The report line's way out, and the console's last lines, on every system.
#include "host/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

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

std::string check_console(std::FILE* console, const char* what) {
    if (console == stdout && standard_output_was_closed()) {
        return console_failure(console, what, "it is closed");
    }
    errno = 0;
    if (std::fflush(console) != 0 || std::ferror(console) != 0) {
        return console_failure(console, what, std::strerror(errno != 0 ? errno : EIO));
    }
    return {};
}

std::string write_console(std::FILE* console, const std::string& text, const char* what) {
    // A text longer than stdio's buffer is written out during fwrite already: its error is the
    // one to tell, before a later call can change errno.
    errno = 0;
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), console) != text.size()) {
        return console_failure(console, what, std::strerror(errno != 0 ? errno : EIO));
    }
    return check_console(console, what);
}
