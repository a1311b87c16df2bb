// SPDX-License-Identifier: GPL-2.0-or-later
// The fault-injection run: the built program attacked as a hostile user and a hostile machine
// would (bad names, swapped links, signals at awkward moments, stalled readers, closed
// descriptors, a dying X server), one case a row, printed as a table of what was expected and
// what was observed. `fault_injection INTRO [CAUSE...]` runs the cases of those causes (all
// without any) and fails when a row does not match; `fault_injection --list` shows the rows.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "faults/harness.h"

namespace {

using faults::Case;
using faults::Cause;

std::vector<Case> all_cases() {
    std::vector<Case> all;
    for (auto* cases :
         {faults::attacked_target_cases, faults::target_cases, faults::signal_cases,
          faults::drain_cases, faults::stalled_reader_cases, faults::standard_output_cases,
          faults::command_line_cases, faults::control_character_cases, faults::x_server_cases,
          faults::terminal_cases, faults::installed_program_cases, faults::system_limit_cases,
          faults::settings_file_cases, faults::left_temporary_cases}) {
        for (Case& c : cases()) {
            all.push_back(std::move(c));
        }
    }
    return all;
}

// Control characters spelled out, so the table itself is safe to print.
std::string visible(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

void print_row(const char* cause, const std::string& name, const std::string& expected,
               const std::string& observed) {
    std::printf("%-18s | %-70s | %-40s | %s\n", cause, visible(name).c_str(),
                visible(expected).c_str(), observed.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const Case& c : all_cases()) {
            print_row(faults::cause_name(c.cause), c.name, c.expected, "");
        }
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: fault_injection INTRO [CAUSE...] | fault_injection --list\n");
        return 2;
    }
    faults::intro = faults::fs::absolute(argv[1]).string();
    std::set<Cause> wanted;
    for (int i = 2; i < argc; ++i) {
        const auto cause = faults::cause_named(argv[i]);
        if (!cause) {
            std::fprintf(stderr, "fault_injection: no cause named '%s'\n", argv[i]);
            return 2;
        }
        wanted.insert(*cause);
    }
    faults::scratch =
        faults::fs::temp_directory_path() / ("intro-faults-" + std::to_string(::getpid()));
    faults::fs::remove_all(faults::scratch);
    faults::fs::create_directories(faults::scratch);
    ::signal(SIGPIPE, SIG_IGN);

    int failed = 0;
    print_row("cause", "case", "expected", "observed");
    for (const Case& c : all_cases()) {
        if (!wanted.empty() && wanted.count(c.cause) == 0) {
            continue;
        }
        const std::string observed = c.observe();
        const bool skipped = observed.starts_with("skipped:");
        const bool ok = skipped || observed == c.expected;
        failed += ok ? 0 : 1;
        print_row(faults::cause_name(c.cause), c.name, c.expected,
                  visible(observed) + (ok ? "" : "   <-- FAILED"));
    }
    faults::fs::remove_all(faults::scratch);
    std::printf("%d case%s failed\n", failed, failed == 1 ? "" : "s");
    return failed == 0 ? 0 : 1;
}
