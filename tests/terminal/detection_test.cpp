// SPDX-License-Identifier: GPL-2.0-or-later
// Which way of drawing each kind of terminal gets, and what a terminal's answers say.
#include "host/terminal/detection.h"

#include <gtest/gtest.h>

#include "host/terminal/terminal_answers.h"

namespace {

// Two table-driven tests of how a terminal is recognised. The first gives choose_drawing() a
// requested mode, an environment and the terminal's answers, and checks the mode, colour depth and
// cell symbols that come back. The second gives read_answers() raw reply bytes and checks the
// parsed answers, whether they were complete, and which bytes were left over as typed keys. The
// parsed TerminalAnswers are the type the first test feeds in.
TEST(Detection, PicksPicturesWhereTheTerminalTakesThemAndSymbolsItDrawsElsewhere) {
    struct Case {
        std::vector<std::string> environment;
        TerminalMode requested;
        TerminalMode mode;
        ColourDepth depth;
        CellSymbols symbols;
        // Left empty, this stands for a terminal that answered nothing, so the environment alone
        // decides.
        TerminalAnswers answers = {};
    };
    using enum TerminalMode;
    // `using enum` above already brings in sextants, quadrants and half_blocks as requested modes,
    // so the cell symbols need names of their own.
    constexpr CellSymbols sextant_cells = CellSymbols::sextants;
    constexpr CellSymbols quadrant_cells = CellSymbols::quadrants;
    constexpr CellSymbols half_block_cells = CellSymbols::half_blocks;
    constexpr ColourDepth truecolor = ColourDepth::truecolor;
    constexpr ColourDepth indexed = ColourDepth::indexed_256;
    // Used with two environments: TERM=xterm gets sixels from these answers, while TERM=screen
    // gets symbols in spite of them.
    const TerminalAnswers vt340{.answered = true, .sixel = true, .version = "XTerm(379)"};
    // Neighbouring rows differ in little, to pin one rule each. VTE_VERSION 7006 gets sextants
    // where 5202 gets quadrants, and the version answer "WezTerm 20230712" lifts a bare
    // xterm-256color from quadrants to sextants. An explicit request beats detection: TERM=linux
    // gets sixels when asked for, symbols when automatic.
    const std::vector<Case> cases = {
        {{"TERM=xterm-kitty"}, automatic, kitty, truecolor, sextant_cells},
        {{"TERM=xterm-256color", "KITTY_WINDOW_ID=3"}, automatic, kitty, truecolor, sextant_cells},
        {{"TERM=foot"}, automatic, sixel, indexed, sextant_cells},
        {{"TERM=mlterm", "COLORTERM=truecolor"}, automatic, sixel, truecolor, quadrant_cells},
        // Plain xterm's font has the quadrants but no sextants; the VT340 one answers sixels.
        {{"TERM=xterm-256color"}, automatic, symbols, truecolor, quadrant_cells},
        {{"TERM=xterm"}, automatic, sixel, indexed, quadrant_cells, vt340},
        {{"TERM=xterm-256color", "VTE_VERSION=7006"}, automatic, symbols, truecolor, sextant_cells},
        {{"TERM=xterm-256color", "VTE_VERSION=5202"},
         automatic,
         symbols,
         truecolor,
         quadrant_cells},
        {{"TERM=xterm-256color", "KONSOLE_VERSION=221203"},
         automatic,
         sixel,
         truecolor,
         sextant_cells},
        {{"TERM=xterm-256color"},
         automatic,
         symbols,
         truecolor,
         sextant_cells,
         {.answered = true, .sixel = false, .version = "WezTerm 20230712"}},
        // A multiplexer passes no pictures on, and the terminal outside is not known.
        {{"TERM=screen"}, automatic, symbols, indexed, quadrant_cells, vt340},
        {{"TERM=tmux-256color", "COLORTERM=24bit"}, automatic, symbols, truecolor, quadrant_cells},
        {{"TERM=xterm-kitty", "TMUX=/tmp/tmux-0/default,1,0"},
         automatic,
         symbols,
         truecolor,
         quadrant_cells},
        {{}, automatic, symbols, indexed, quadrant_cells},
        // What the user asks for.
        {{"TERM=xterm-kitty"}, symbols, symbols, truecolor, sextant_cells},
        {{"TERM=xterm-kitty"}, quadrants, symbols, truecolor, quadrant_cells},
        {{"TERM=xterm-256color"}, sextants, symbols, truecolor, sextant_cells},
        {{"TERM=xterm-256color"}, half_blocks, symbols, truecolor, half_block_cells},
        {{"TERM=linux"}, sixel, sixel, indexed, half_block_cells},
        {{"TERM=linux"}, automatic, symbols, indexed, half_block_cells},
    };
    for (const Case& c : cases) {
        const Drawing drawing = choose_drawing(c.requested, c.environment, c.answers);
        // Labels a failure with the last variable, the one that usually sets the row apart. Rows
        // ending in the same variable share a label, so compare the expected values as well.
        const std::string name = c.environment.empty() ? "" : c.environment.back();
        EXPECT_EQ(drawing.mode, c.mode) << name;
        EXPECT_EQ(drawing.depth, c.depth) << name;
        EXPECT_EQ(drawing.symbols, c.symbols) << name;
    }
}

// The attributes reply, ending in "c", is what completes the answers: the two cases without it
// return false. Sixel support is a 4 after the first number, as in "?63;1;2;4;...c".
TEST(TerminalAnswers, ReadsSixelsVersionAndLimitsAndLeavesTheKeysTyped) {
    struct Case {
        std::string bytes;
        bool complete;
        TerminalAnswers expected;
        // Bytes that belong to no answer, in the order typed. A reply cut off midway must not turn
        // up here as keys.
        std::string rest;
    };
    // The fourth case shows that limits already read are kept while `answered` is still false; the
    // fifth, that a name without its terminator is not taken over.
    const std::vector<Case> cases = {
        // xterm -ti vt340: its graphics limits, its name, then attribute 4.
        {"\x1b[?1;0;16S\x1b[?2;0;800;480S\x1bP>|XTerm(379)\x1b\\\x1b[?63;1;2;4;6;9;15;22c",
         true,
         {true, true, "XTerm(379)", 16, 800, 480},
         ""},
        // Plain xterm: no sixels, graphics questions unanswered; a key typed before.
        {"a\x1b[A\x1bP>|XTerm(379)\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
         true,
         {true, false, "XTerm(379)", 0, 0, 0},
         "a\x1b[A"},
        // A refused question, and "4" as the terminal's class is no sixel.
        {"\x1b[?1;3;0S\x1b[?4;6c", true, {true, false, "", 0, 0, 0}, ""},
        // Not all there yet.
        {"\x1b[?1;0;256S\x1b[?62;", false, {false, false, "", 256, 0, 0}, ""},
        {"\x1bP>|kitty(0.26", false, {}, ""},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so nothing read from one reply can satisfy the next.
        TerminalAnswers answers;
        std::string rest;
        // The label leaves out the first byte, an escape character in four of the five cases, so
        // that the message prints readably.
        EXPECT_EQ(read_answers(c.bytes, answers, rest), c.complete) << c.bytes.substr(1);
        EXPECT_EQ(answers, c.expected) << c.bytes.substr(1);
        EXPECT_EQ(rest, c.rest) << c.bytes.substr(1);
    }
}

}  // namespace
