// SPDX-License-Identifier: GPL-2.0-or-later
// The one line a failure leaves on stderr.
#include "host/report.h"

#include <atomic>
#include <cstdio>
#include "host/program_name.h"

namespace {

std::atomic<bool> reported{false};

}  // namespace

bool failure_reported() {
    return reported.load();
}

std::string visible(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\t') {
            shown += "\\t";
        } else if (byte == 0x1b) {
            shown += "\\e";
        } else if (byte < 0x20 || byte == 0x7f) {
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

int report_failure(int status, const std::string& message) {
    reported.store(true);
    std::fprintf(stderr, PROGRAM_NAME ": %s\n", visible(message).c_str());
    return status;
}
