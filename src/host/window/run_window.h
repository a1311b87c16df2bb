// SPDX-License-Identifier: GPL-2.0-or-later
// The window presenter: the intro on the desktop, paced at the VGA's 70.086 Hz.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "host/availability.h"
#include "host/options.h"

// Whether this build has a window and (Probe::here) a display can be opened; once it said yes,
// SDL's video subsystem is running.
Availability window_availability(Probe probe = Probe::here);

int run_window(const Options& options);

// The intro in another program's window (--window-id, --root), as a screensaver: until a signal
// ends it at once, silently, with status 0 (src/host/window/foreign_window.h).
int run_foreign_window(const Options& options);

// Ends SDL's video subsystem, as the end of a run does, so that the next window_availability()
// looks at the desktop again.
void end_window_video();

// Run as a screensaver when the program is named so (Windows' .scr, with its /s, /p and /c):
// the status; else nothing, and the arguments are options.
std::optional<int> run_as_screensaver(const char* program,
                                      const std::vector<std::string_view>& arguments);
