// SPDX-License-Identifier: GPL-2.0-or-later
// Terminal detection: a few well-known variables first, then chafa's term database.
#include "host/terminal/detection.h"

#include <chafa.h>

#include <string_view>

#include "host/terminal/terminfo.h"

extern char** environ;

namespace {

std::string variable(const std::vector<std::string>& environment, std::string_view name) {
    for (const std::string& entry : environment) {
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
            entry[name.size()] == '=') {
            return entry.substr(name.size() + 1);
        }
    }
    return {};
}

bool starts_with(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

struct ChafaVerdict {
    bool kitty = false;
    bool sixel = false;
    bool direct_colour = false;
};

ChafaVerdict ask_chafa(const std::vector<std::string>& environment) {
    std::vector<gchar*> envp;
    envp.reserve(environment.size() + 1);
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<gchar*>(entry.c_str()));  // chafa only reads them
    }
    envp.push_back(nullptr);
    ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), envp.data());
    ChafaVerdict verdict;
    if (info != nullptr) {
        verdict.kitty =
            chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1) != FALSE;
        verdict.sixel = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS) != FALSE;
        verdict.direct_colour =
            chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT) != FALSE;
        chafa_term_info_unref(info);
    }
    return verdict;
}

// Terminals that draw the sextants themselves, whatever their font: by the name they answer
// with, or by what they put in the environment.
bool draws_sextants(const std::vector<std::string>& environment, const TerminalAnswers& answers) {
    for (const std::string_view name : {"kitty(", "foot(", "WezTerm", "ghostty", "Konsole"}) {
        if (starts_with(answers.version, name)) {
            return true;
        }
    }
    const std::string term = variable(environment, "TERM");
    const std::string program = variable(environment, "TERM_PROGRAM");
    // VTE (GNOME Terminal, Tilix, ...) draws them itself from 0.60 on.
    const std::string vte = variable(environment, "VTE_VERSION");
    return term == "xterm-kitty" || !variable(environment, "KITTY_WINDOW_ID").empty() ||
           starts_with(term, "foot") || program == "WezTerm" || program == "ghostty" ||
           !variable(environment, "KONSOLE_VERSION").empty() || believed_number(vte) >= 6000;
}

bool inside_screen(const std::vector<std::string>& environment) {
    const std::string term = variable(environment, "TERM");
    return !variable(environment, "STY").empty() || starts_with(term, "screen");
}

}  // namespace

bool inside_tmux(const std::vector<std::string>& environment, const TerminalAnswers& answers) {
    return !variable(environment, "TMUX").empty() || starts_with(answers.version, "tmux ");
}

std::string why_terminal_cannot_draw(const std::vector<std::string>& environment) {
    const std::string term = variable(environment, "TERM");
    if (term == "dumb") {
        return "this terminal (TERM=dumb) cannot move its cursor";
    }
    if (!term.empty() && terminal_description_lacks_cursor_move(term, environment)) {
        return "this terminal (TERM=" + term + ") cannot move its cursor";
    }
    return {};
}

bool worth_asking(TerminalMode requested) {
    return requested == TerminalMode::automatic || requested == TerminalMode::sixel;
}

Drawing choose_drawing(TerminalMode requested, const std::vector<std::string>& environment,
                       const TerminalAnswers& answers, const TerminalAnswers& outside) {
    const std::string term = variable(environment, "TERM");
    const std::string program = variable(environment, "TERM_PROGRAM");
    const std::string colour_term = variable(environment, "COLORTERM");
    const ChafaVerdict chafa = ask_chafa(environment);
    // A multiplexer in between passes no pictures on, and what the terminal outside draws is
    // not known, unless tmux passed the questions on and the terminal outside answered.
    const bool tmux = inside_tmux(environment, answers) || starts_with(term, "tmux");
    const bool passed_on = tmux && outside.answered;
    const bool multiplexed = (tmux && !passed_on) || inside_screen(environment);
    // What answered for the terminal that draws.
    const TerminalAnswers& drawing_terminal = passed_on ? outside : answers;

    Drawing drawing;
    drawing.depth = colour_term == "truecolor" || colour_term == "24bit" || chafa.direct_colour
                        ? ColourDepth::truecolor
                        : ColourDepth::indexed_256;
    if (term == "linux") {
        drawing.symbols = CellSymbols::half_blocks;  // its fonts have no quadrants
    } else if (passed_on ? draws_sextants({}, outside)
                         : !multiplexed && draws_sextants(environment, answers)) {
        drawing.symbols = CellSymbols::sextants;
    }
    drawing.sixel = {
        .colour_registers = drawing_terminal.colour_registers,
        .width_px = drawing_terminal.graphic_width,
        .height_px = drawing_terminal.graphic_height,
        // Through tmux every picture goes whole: tmux draws over it when it shows
        // another window, and says nothing when it shows the pane again.
        .keeps_pixels_below = !passed_on && starts_with(drawing_terminal.version, "XTerm(")};
    drawing.through_tmux = passed_on;

    switch (requested) {
        case TerminalMode::automatic:
            break;
        case TerminalMode::sextants:
        case TerminalMode::quadrants:
        case TerminalMode::half_blocks:
            drawing.mode = TerminalMode::symbols;
            drawing.symbols = requested == TerminalMode::sextants    ? CellSymbols::sextants
                              : requested == TerminalMode::quadrants ? CellSymbols::quadrants
                                                                     : CellSymbols::half_blocks;
            return drawing;
        default:
            drawing.mode = requested;
            return drawing;
    }
    if (passed_on) {
        // The terminal outside, by what it answered through tmux (its environment is tmux's).
        drawing.mode =
            starts_with(outside.version, "kitty(") || starts_with(outside.version, "ghostty")
                ? TerminalMode::kitty
            : outside.sixel ? TerminalMode::sixel
                            : TerminalMode::symbols;
    } else if (multiplexed) {
        drawing.mode = TerminalMode::symbols;
        drawing.passthrough_refused = tmux;
    } else if (chafa.kitty || term == "xterm-kitty" ||
               !variable(environment, "KITTY_WINDOW_ID").empty() || program == "ghostty") {
        drawing.mode = TerminalMode::kitty;
    } else if (chafa.sixel || answers.sixel) {
        drawing.mode = TerminalMode::sixel;
    } else {
        drawing.mode = TerminalMode::symbols;
    }
    return drawing;
}

std::vector<std::string> process_environment() {
    std::vector<std::string> environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    return environment;
}
