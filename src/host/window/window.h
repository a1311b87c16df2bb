// The window presenter: the intro on the desktop, paced at the VGA's 70.086 Hz.
#pragma once

#include "host/options.h"

// Whether this build has a window and a display can be opened.
enum class WindowSupport { not_built, no_display, available };
WindowSupport window_support();

int run_window(const Options& options);
