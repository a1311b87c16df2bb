// SPDX-License-Identifier: GPL-2.0-or-later
// The stop requests taken from before main on POSIX systems, linked into the program alone (not
// into the tests, whose processes keep the default signals until they ask otherwise).
#include "host/interrupt_requests.h"
#include "host/output.h"

namespace {

// Run by the dynamic loader (an ELF program's .preinit_array) as soon as every library is
// mapped, before any library's initialiser and before main: from here on a signal is a stop request
// too, never a core dump, a folder left behind or the default end of the process. The standard
// descriptors come first, so that the handlers' pipes cannot take their place.
void take_signals_first(int, char**, char**) {
    open_missing_standard_descriptors();
    install_stop_handlers();
}
[[gnu::section(".preinit_array"),
  gnu::used]] constexpr void (*early_start)(int, char**, char**) = take_signals_first;

}  // namespace
