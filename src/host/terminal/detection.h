// SPDX-License-Identifier: GPL-2.0-or-later
// Which way of drawing the terminal takes, judged from its environment (TERM, TERM_PROGRAM,
// KITTY_WINDOW_ID, COLORTERM, TMUX) and chafa's database of terminals.
#pragma once

#include <string>
#include <vector>

#include "host/options.h"
#include "host/terminal/symbols_renderer.h"

struct Drawing {
    TerminalMode mode = TerminalMode::symbols;  // never automatic
    ColourDepth depth = ColourDepth::indexed_256;
    CellSymbols symbols = CellSymbols::sextants;  // half blocks on the Linux console

    bool operator==(const Drawing&) const = default;
};

// `environment` holds "NAME=value" entries; `requested` is what --terminal-mode asked for.
Drawing choose_drawing(TerminalMode requested, const std::vector<std::string>& environment);

// The process's own environment in that form.
std::vector<std::string> process_environment();
