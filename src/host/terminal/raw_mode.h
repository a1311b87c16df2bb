// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal taken over for the intro and handed back exactly as it was: line settings,
// alternate screen, cursor. Restoring is safe to ask for more than once.
#pragma once

#include <sys/ioctl.h>  // IWYU pragma: keep (struct winsize)
#include <termios.h>    // IWYU pragma: keep (struct termios)

#include <functional>
#include <string>
#include <string_view>

#include "host/terminal/renderer.h"
#include "host/terminal/terminal_answers.h"

// What a terminal needs after `sent` to be outside any string (sixel, kitty graphics) and any
// synchronised update again: nothing when `sent` closed each it opened, so no terminator goes
// out without its string.
std::string closing_of(std::string_view sent);

// The size a terminal reports, as far as it can be believed: at most 1000 x 500 cells, cells of
// at most 64 x 128 pixels and 4096 x 4096 pixels in all, so nothing drawn for it can take
// memory or time without end. Cells of unknown size when it reports no pixels.
TerminalGeometry believable_geometry(const winsize& size);
// The same for sizes from elsewhere (the terminal's answers), which may be any number at all.
TerminalGeometry believable_geometry(long columns, long rows, long width_px, long height_px);

// What the cells measure: the terminal's report (`pane`) when it has their pixels, else its
// answers (a cell's size, or its text area's over its cells), bounded as a report is; through
// tmux the answers of the terminal outside come first, since tmux makes up a size for cells it
// was not told.
TerminalGeometry measured_geometry(TerminalGeometry pane, const TerminalAnswers& answers,
                                   bool through_tmux);

class RawMode {
  public:
    // Raw line settings (Ctrl+C still signals) on `output`, the terminal drawn on, and on
    // `input` when it is another terminal; the alternate screen and a hidden cursor on `output`.
    RawMode(int input, int output);
    ~RawMode();
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;

    // Whether keys can be read from the input: it is a terminal, in raw mode.
    bool reads_keys() const;
    // Where the terminal's answers to questions can be read: the terminal drawn on, in raw mode
    // and open for reading; -1 when it cannot be asked.
    int answers_from() const;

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
    // A terminal whose line settings are taken over, and what they were.
    struct Terminal {
        int fd = -1;
        bool taken = false;  // its settings were read, so they can be put back
        bool raw = false;
        termios saved{};
    };

    void enter();
    void set_raw();
    void put_settings_back();
    void leave(const std::string& farewell);

    int input_;
    int output_;
    std::string unfinished_;  // what closes the last write, cut short inside a string or update
    Terminal terminals_[2];   // the output's, then the input's when it is another terminal
    bool active_ = true;
};
