// SPDX-License-Identifier: GPL-2.0-or-later
// How wide the terminal under the progress bar is, on POSIX.
#include <sys/ioctl.h>

#include "host/recorder/progress_bar.h"

std::size_t ProgressBar::columns() const {
    winsize size{};
    if (::ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 0;  // not a terminal: no bound
}
