// The terminal presenter: the intro drawn in the terminal itself.
#pragma once

#include "host/options.h"

bool terminal_presenter_built();

int run_terminal(const Options& options);
