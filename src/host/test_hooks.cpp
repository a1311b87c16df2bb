// SPDX-License-Identifier: GPL-2.0-or-later
// The hooks' switches, set once from the environment.
#include "host/test_hooks.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>

namespace {

// These defaults equal what unset variables give, so a query made before read_test_hooks answers
// as if no hook were asked for.
struct Hooks {
    bool stop_after_temporary = false;
    bool stop_before_drain = false;
    bool named_temporary = false;
    bool gpu_in_software = false;
    int look_band_rows = 0;
    double refresh_hz = 0;
};

// Written by main before any other thread exists, only read afterwards.
Hooks hooks;

// Presence alone counts: a variable set to "0" or to nothing switches its hook on just as "1"
// does.
bool set(const char* variable) {
    return std::getenv(variable) != nullptr;
}

}  // namespace

void read_test_hooks() {
    hooks.stop_after_temporary = set("STARSCROLL_TEST_STOP_AFTER_TEMPORARY");
    hooks.stop_before_drain = set("STARSCROLL_TEST_STOP_BEFORE_DRAIN");
    hooks.named_temporary = set("STARSCROLL_TEST_NAMED_TEMPORARY");
    hooks.gpu_in_software = set("STARSCROLL_TEST_GPU_IN_SOFTWARE");
    const char* band = std::getenv("STARSCROLL_TEST_LOOK_BAND_ROWS");
    // atoi reads leading digits and gives 0 for text without them, so "12x" gives 12, while "abc"
    // and "-3" both end as 0, the GPU's own limit.
    hooks.look_band_rows = band != nullptr ? std::max(0, std::atoi(band)) : 0;
    const char* refresh = std::getenv("STARSCROLL_TEST_REFRESH_HZ");
    hooks.refresh_hz = refresh != nullptr ? std::max(0.0, std::atof(refresh)) : 0.0;
}

void stop_here_for_test(TestStop point) {
    // Any point other than after_temporary reads the drain switch, so a new TestStop value needs
    // its own case here.
    const bool asked =
        point == TestStop::after_temporary ? hooks.stop_after_temporary : hooks.stop_before_drain;
    if (asked) {
        // SIGSTOP cannot be caught or ignored; after SIGCONT the call returns and the program goes
        // on from here.
        std::raise(SIGSTOP);
    }
}

bool named_temporary_for_test() {
    return hooks.named_temporary;
}

bool gpu_in_software_for_test() {
    return hooks.gpu_in_software;
}

int look_band_rows_for_test() {
    return hooks.look_band_rows;
}

double refresh_hz_for_test() {
    return hooks.refresh_hz;
}
