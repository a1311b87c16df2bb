// SPDX-License-Identifier: GPL-2.0-or-later
// Which way of drawing the terminal takes, judged from its environment (TERM, TERM_PROGRAM,
// KITTY_WINDOW_ID, KONSOLE_VERSION, VTE_VERSION, COLORTERM, TMUX, STY), chafa's database of
// terminals and what the terminal answered about itself.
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

    bool operator==(const Drawing&) const = default;
};

// `environment` holds "NAME=value" entries; `requested` is what --terminal-mode asked for.
Drawing choose_drawing(TerminalMode requested, const std::vector<std::string>& environment,
                       const TerminalAnswers& answers = {});

// Whether the terminal's answers could change the choice: the mode was left to us, or sixels
// were asked for, whose limits the terminal tells.
bool worth_asking(TerminalMode requested);

// The process's own environment in that form.
std::vector<std::string> process_environment();
