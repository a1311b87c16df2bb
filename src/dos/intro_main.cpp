// SPDX-License-Identifier: GPL-2.0-or-later
// INTRO386.COM: the intro on the PC's own retrace signal and keyboard port.
#include "dos/start.h"
#include "intro/driver/intro.h"
#include "platform/dos/dos.h"
#include "platform/platform.h"

void wait_vertical_retrace() {
    wait_for_retrace_start();
}

std::uint8_t read_scan_code() {
    return keyboard_port();
}

extern "C" [[noreturn, gnu::used, gnu::externally_visible]] void program_main() {
    require_vga();
    run_intro();
}
