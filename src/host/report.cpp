// SPDX-License-Identifier: GPL-2.0-or-later
// The one line a failure leaves on stderr.
#include "host/report.h"

#include <atomic>
#include <cstddef>

#include "host/program_name.h"
#include "host/utf8.h"

namespace {

std::atomic<bool> reported{false};

constexpr char hex[] = "0123456789abcdef";

void spell_byte(std::string& shown, unsigned char byte) {
    shown += "\\x";
    shown += hex[byte >> 4];
    shown += hex[byte & 15];
}

}  // namespace

bool failure_reported() {
    return reported.load();
}

std::string visible(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            if (byte == '\n') {
                shown += "\\n";
            } else if (byte == '\t') {
                shown += "\\t";
            } else if (byte == 0x1b) {
                shown += "\\e";
            } else if (byte < 0x20 || byte == 0x7f) {
                spell_byte(shown, byte);
            } else {
                shown += text[at];
            }
            ++at;
            continue;
        }
        const std::size_t length = decode_utf8(text, at).length;
        // U+0080 to U+009F, the C1 controls, are 0xc2 0x80 to 0xc2 0x9f.
        const bool c1 =
            length == 2 && byte == 0xc2 && static_cast<unsigned char>(text[at + 1]) < 0xa0;
        if (length == 0 || c1) {
            for (std::size_t i = 0; i < (c1 ? 2 : 1); ++i) {
                spell_byte(shown, static_cast<unsigned char>(text[at + i]));
            }
            at += c1 ? 2 : 1;
            continue;
        }
        shown.append(text.substr(at, length));
        at += length;
    }
    return shown;
}

void report_note(const std::string& message) {
    write_report_line(PROGRAM_NAME ": " + visible(message) + "\n");
}

int report_failure(int status, const std::string& message) {
    reported.store(true);
    report_note(message);
    return status;
}
