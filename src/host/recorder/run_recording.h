// SPDX-License-Identifier: GPL-2.0-or-later
// `starscroll --record ...`: checks the target, then runs the intro headless into it.
#pragma once

#include "host/options.h"

int run_recording(const Options& options);
