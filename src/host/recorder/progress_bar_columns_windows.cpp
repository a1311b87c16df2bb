// SPDX-License-Identifier: GPL-2.0-or-later
// How wide the console under the progress bar is, on Windows.
#include <windows.h>

#include "host/recorder/progress_bar.h"
#include "host/windows/handles.h"

std::size_t ProgressBar::columns() const {
    CONSOLE_SCREEN_BUFFER_INFO console{};
    if (GetConsoleScreenBufferInfo(handle_of_descriptor(out_), &console) != 0 &&
        console.srWindow.Right >= console.srWindow.Left) {
        return static_cast<std::size_t>(console.srWindow.Right - console.srWindow.Left + 1);
    }
    return 0;  // not a console: no bound
}
