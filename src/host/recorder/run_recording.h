// `intro --record ...`: checks the target, then runs the intro headless into it.
#pragma once

#include "host/options.h"

int run_recording(const Options& options);
