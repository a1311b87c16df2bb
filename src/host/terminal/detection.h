// SPDX-License-Identifier: GPL-2.0-or-later
// Which way of drawing the terminal takes, judged from its environment (TERM, TERM_PROGRAM,
// KITTY_WINDOW_ID, KONSOLE_VERSION, VTE_VERSION, COLORTERM, TMUX, STY), chafa's database of
// terminals and what the terminal answered about itself; inside tmux, what the terminal outside
// answered through it.
#pragma once

#include <string>
#include <vector>

#include "host/options.h"
#include "host/terminal/sixel_renderer.h"
#include "host/terminal/symbols_renderer.h"
#include "host/terminal/terminal_answers.h"

struct Drawing {
    TerminalMode mode = TerminalMode::symbols;  // kitty, sixel or symbols; never automatic
    ColourDepth depth = ColourDepth::indexed_256;
    // Sextants only where the terminal is known to draw them itself; quadrants, which xterm's
    // and the common fonts have, elsewhere; half blocks on the Linux console.
    CellSymbols symbols = CellSymbols::quadrants;
    SixelLimits sixel;
    // Pictures go through tmux to the terminal outside, which answered through it.
    bool through_tmux = false;
    // Inside tmux, which passed no question on: pictures could pass once it allows them.
    bool passthrough_refused = false;

    bool operator==(const Drawing&) const = default;
};

// `environment` holds "NAME=value" entries; `requested` is what --terminal-mode asked for;
// `outside` what the terminal outside tmux answered through it (nothing when not asked or not
// passed on).
Drawing choose_drawing(TerminalMode requested, const std::vector<std::string>& environment,
                       const TerminalAnswers& answers = {}, const TerminalAnswers& outside = {});

// Whether the program runs inside tmux: by its environment or by the name it answers with.
bool inside_tmux(const std::vector<std::string>& environment, const TerminalAnswers& answers);

// What a terminal that cannot draw the intro is: TERM=dumb, or a terminal description without a
// cursor move; nothing when it can.
std::string why_terminal_cannot_draw(const std::vector<std::string>& environment);

// Whether the terminal's answers could change the choice: the mode was left to us, or sixels
// were asked for, whose limits the terminal tells.
bool worth_asking(TerminalMode requested);

// The process's own environment in that form.
std::vector<std::string> process_environment();
