// SPDX-License-Identifier: GPL-2.0-or-later
// Terminal detection: a few well-known variables first, then chafa's term database.
#include "host/terminal/detection.h"

#include <chafa.h>

#include <string_view>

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

}  // namespace

Drawing choose_drawing(TerminalMode requested, const std::vector<std::string>& environment) {
    const std::string term = variable(environment, "TERM");
    const std::string program = variable(environment, "TERM_PROGRAM");
    const std::string colour_term = variable(environment, "COLORTERM");
    const ChafaVerdict chafa = ask_chafa(environment);

    Drawing drawing;
    drawing.depth = colour_term == "truecolor" || colour_term == "24bit" || chafa.direct_colour
                        ? ColourDepth::truecolor
                        : ColourDepth::indexed_256;
    // The Linux console's fonts hold the half blocks but no sextants.
    if (term == "linux") {
        drawing.symbols = CellSymbols::half_blocks;
    }
    if (requested != TerminalMode::automatic) {
        drawing.mode = requested;
        return drawing;
    }
    // A multiplexer in between passes no pictures on, whatever the terminal outside can do.
    const bool multiplexed = !variable(environment, "TMUX").empty() ||
                             !variable(environment, "STY").empty() || starts_with(term, "tmux") ||
                             starts_with(term, "screen");
    if (multiplexed) {
        drawing.mode = TerminalMode::symbols;
    } else if (chafa.kitty || term == "xterm-kitty" ||
               !variable(environment, "KITTY_WINDOW_ID").empty() || program == "ghostty") {
        drawing.mode = TerminalMode::kitty;
    } else if (chafa.sixel) {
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
