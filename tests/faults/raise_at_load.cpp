// SPDX-License-Identifier: GPL-2.0-or-later
// A library preloaded into the program whose initialiser raises a signal: the earliest moment a
// signal can reach the program's own code, after the loader has mapped everything and before
// main. FAULTS_RAISE_AT_LOAD names the signal's number.
#include <csignal>
#include <cstdlib>

namespace {

__attribute__((constructor)) void raise_now() {
    if (const char* number = std::getenv("FAULTS_RAISE_AT_LOAD")) {
        std::raise(std::atoi(number));
    }
}

}  // namespace
