// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal presenter: the intro drawn in the terminal itself.
#pragma once

#include "host/availability.h"
#include "host/options.h"

// Whether this build draws in terminals and standard output is one.
Availability terminal_availability();

int run_terminal(const Options& options);
