// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal taken over for the intro and handed back exactly as it was: line settings,
// alternate screen, cursor. Restoring is safe to ask for more than once.
#pragma once

#include <termios.h>  // IWYU pragma: keep (struct termios)

#include <functional>
#include <string>
#include <string_view>

#include "host/terminal/renderer.h"

class RawMode {
  public:
    // Raw input on `input` when it is a terminal (Ctrl+C still signals), the alternate screen
    // and a hidden cursor on `output`.
    RawMode(int input, int output);
    ~RawMode();
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;

    // Whether keys can be read from the input.
    bool reads_keys() const { return raw_; }

    TerminalGeometry geometry() const;

    // Writes everything unless `give_up` says to stop when a signal interrupts the write;
    // false when it gave up. Throws when the terminal is gone.
    bool write_all(std::string_view bytes, const std::function<bool()>& give_up);

    // `farewell` first (what a renderer leaves behind), then the screen and the line settings
    // as they were. A stalled terminal is waited for until a second interrupt or a hang-up;
    // then what it did not take is dropped, and the line settings go back at once regardless.
    void restore(const std::string& farewell = {});

    // Stopped from the shell (SIGTSTP): the terminal as it was for the shell meanwhile, and
    // taken over again when continued.
    void suspend();
    void resume();

  private:
    void enter();
    void leave(const std::string& farewell);

    int input_;
    int output_;
    bool terminal_input_ = false;
    bool raw_ = false;
    bool active_ = true;
    termios saved_{};
};
