// SPDX-License-Identifier: GPL-2.0-or-later
// Which way of drawing each kind of terminal gets, and what a terminal's answers say.
#include "host/terminal/detection.h"

#include <gtest/gtest.h>

#include "host/terminal/raw_mode.h"
#include "host/terminal/terminal_answers.h"
#include "host/terminal/terminfo.h"
#include "support/files.h"

namespace {

// Answers that told only these: a size in pixels or cells, by its kind (the letter of CSI t).
TerminalAnswers answered(int kind, int width, int height, bool sixel = false) {
    // The kind picks which pair is written: 4 the text area in pixels, 6 the cell in pixels, and
    // anything else the columns and rows. answered(0, 0, 0, true) therefore tells of sixels and no
    // size.
    TerminalAnswers answers;
    answers.answered = true;
    answers.sixel = sixel;
    (kind == 4   ? answers.text_width_px
     : kind == 6 ? answers.cell_width_px
                 : answers.columns) = width;
    (kind == 4   ? answers.text_height_px
     : kind == 6 ? answers.cell_height_px
                 : answers.rows) = height;
    return answers;
}

// Holds the text area both ways, so a cell can be worked out as 720 / 80 = 9 by 504 / 24 = 21
// pixels.
TerminalAnswers vte_answers() {
    TerminalAnswers answers = answered(4, 720, 504);
    answers.columns = 80;
    answers.rows = 24;
    return answers;
}

// Each row gives an environment, a request and the terminal's answers, and expects a mode, a
// colour depth and a set of cell symbols, the last even where pictures are chosen.
TEST(Detection, PicksPicturesWhereTheTerminalTakesThemAndSymbolsItDrawsElsewhere) {
    struct Case {
        std::vector<std::string> environment;
        // The request can name a kind of cell, but the mode that comes back is then plain
        // `symbols`, and the kind is found in the drawing's own symbols field.
        TerminalMode requested;
        TerminalMode mode;
        ColourDepth depth;
        CellSymbols symbols;
        // Left out in most rows, which stands for a terminal that answered nothing.
        TerminalAnswers answers = {};
    };
    using enum TerminalMode;
    constexpr CellSymbols sextant_cells = CellSymbols::sextants;
    constexpr CellSymbols quadrant_cells = CellSymbols::quadrants;
    constexpr CellSymbols half_block_cells = CellSymbols::half_blocks;
    constexpr ColourDepth truecolor = ColourDepth::truecolor;
    constexpr ColourDepth indexed = ColourDepth::indexed_256;
    // Claims sixels in its answers; used below both for a terminal that is asked directly and for
    // one behind a multiplexer, where the claim must not count.
    const TerminalAnswers vt340{.answered = true, .sixel = true, .version = "XTerm(379)"};
    // Neighbouring rows differ in little, so a failure points at one rule: VTE_VERSION 7006 gets
    // sextants and 5202 only quadrants; TERM=xterm-256color alone gets quadrants, but with
    // WezTerm's version answer sextants; and TERM=linux asked for sixels keeps its half blocks and
    // 256 colours.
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
        // Labels a failure with the last variable. Several rows share one, so the expected values
        // in the message have to tell them apart.
        const std::string name = c.environment.empty() ? "" : c.environment.back();
        EXPECT_EQ(drawing.mode, c.mode) << name;
        EXPECT_EQ(drawing.depth, c.depth) << name;
        EXPECT_EQ(drawing.symbols, c.symbols) << name;
    }
}

// The bytes stand for one read from the terminal, answers and keystrokes mixed. What is recognised
// goes into the answers; the remainder must come back unchanged and in order, or keys typed during
// the questions would be lost.
TEST(TerminalAnswers, ReadsSixelsVersionAndLimitsAndLeavesTheKeysTyped) {
    struct Case {
        std::string bytes;
        // True once the attributes answer, ESC[? ... c, has arrived whole, since that one ends the
        // questions. Limits read before it are stored already, as the cut-off row with 256 shows.
        bool complete;
        TerminalAnswers expected;
        std::string rest;
    };
    // Size reports put the height first: 4;504;720t is 720 wide and 504 high, and 6;19;10t is a
    // cell 10 wide and 19 high. In the attributes answer the first number is the terminal's class,
    // so a 4 means sixels only from the second number on.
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
        // VTE 0.70: no pixels in its report, its text area in pixels and in cells when asked.
        {"\x1b[4;504;720t\x1b[8;24;80t\x1b[?65;1;9c", true, vte_answers(), ""},
        // mlterm's cell; a cursor position report nobody asked for is F3 with Shift.
        {"\x1b[6;19;10t\x1b[1;2R\x1b[?63;4c", true, answered(6, 10, 19, true), "\x1b[1;2R"},
        // Numbers past any terminal's are no answer, whatever their length; the answer still
        // ends the questions.
        {"\x1b[?1;0;99999999999999999999S\x1b[?2;0;4294967296;1S\x1b[4;1;99999999999999t"
         "\x1b[6;-5;10t\x1b[8;2147483648;80t\x1b[?62;999999999999999999999999;4c",
         true, answered(0, 0, 0, true), ""},
        {"\x1b[?2;0;1000001;480S\x1b[?1;0;1000000S\x1b[?62c", true, {true, false, "", 1000000}, ""},
    };
    for (const Case& c : cases) {
        // Fresh for each row, so nothing read from one row can satisfy the next.
        TerminalAnswers answers;
        std::string rest;
        // Dropping the first byte keeps a leading escape out of the failure message.
        EXPECT_EQ(read_answers(c.bytes, answers, rest), c.complete) << c.bytes.substr(1);
        EXPECT_EQ(answers, c.expected) << c.bytes.substr(1);
        EXPECT_EQ(rest, c.rest) << c.bytes.substr(1);
    }
}

// ESC[1;2R is also a key, as the test above expects, so the last argument says whether a position
// was asked for. When it was, the bytes are taken as row 12, column 41, and nothing is left for
// the keyboard.
TEST(TerminalAnswers, TakesACursorPositionOnlyWhenAskedForOne) {
    TerminalAnswers answers;
    std::string rest;
    EXPECT_TRUE(read_answers("\x1b[12;41R\x1b[?1;2c", answers, rest, true));
    EXPECT_EQ(answers.cursor_row, 12);
    EXPECT_EQ(answers.cursor_column, 41);
    EXPECT_EQ(rest, "");
    // Without this the 12 from the first half would still be there and the check for 0 would fail.
    answers = {};
    EXPECT_TRUE(read_answers("\x1b[99999999999;41R\x1b[?1;2c", answers, rest, true));
    EXPECT_EQ(answers.cursor_row, 0) << "past belief: no place";
}

// The limit itself is accepted and one more is refused. Refusal is -1 because 0 is a valid number;
// empty text, a trailing letter and a sign are refused as well, and a number of 26 digits must not
// overflow into something believable.
TEST(TerminalAnswers, BelievesNumbersUpToAMillionAndWrapsForTmux) {
    EXPECT_EQ(believed_number("0"), 0);
    EXPECT_EQ(believed_number("1000000"), 1000000);
    EXPECT_EQ(believed_number("1000001"), -1);
    EXPECT_EQ(believed_number("99999999999999999999999999"), -1);
    EXPECT_EQ(believed_number(""), -1);
    EXPECT_EQ(believed_number("12a"), -1);
    EXPECT_EQ(believed_number("-3"), -1);
    EXPECT_EQ(through_tmux("\x1b[1;1H\x1bPq#1\x1b\\"),
              "\x1bPtmux;\x1b\x1b[1;1H\x1b\x1bPq#1\x1b\x1b\\\x1b\\");
}

// The cells' size from the terminal's own report first, then from its answers; through tmux,
// whose report makes up 16 x 32 cells when the terminal outside gave it none, the answers of the
// terminal outside first.
TEST(MeasuredGeometry, TakesTheCellsFromTheReportThenTheAnswers) {
    struct Case {
        const char* terminal;
        // Columns, rows, then the cell's width and height in pixels as the terminal's own report
        // gave them; zeros there mean it gave no pixels.
        TerminalGeometry pane;
        TerminalAnswers answers;
        bool through_tmux;
        int cell_width_px, cell_height_px;
    };
    // No pixel size, so the cell has to come from the answers or stay unknown.
    const TerminalGeometry vte_pane{80, 24, 0, 0};
    const TerminalAnswers vte = vte_answers();
    // VTE's 9 x 21 is 720 / 80 by 504 / 24. Through tmux the pane is only 40 columns wide, so the
    // division must use the outer terminal's 80 columns; the pane's would give 720 / 40 = 18. A
    // direct report of 6 x 13 wins over an answer of 9 x 21, and a cell of a million pixels comes
    // back as 51 x 51.
    const std::vector<Case> cases = {
        {"xterm", {80, 24, 6, 13}, {}, false, 6, 13},
        {"xterm, an odd answer", {80, 24, 6, 13}, answered(6, 9, 21), false, 6, 13},
        {"VTE", vte_pane, vte, false, 9, 21},
        {"mlterm's cell", vte_pane, answered(6, 10, 19), false, 10, 19},
        {"no answer", vte_pane, {}, false, 0, 0},
        {"VTE through tmux", {40, 23, 16, 32}, vte, true, 9, 21},
        {"xterm through tmux", {40, 23, 6, 13}, {}, true, 6, 13},
        {"a cell of a million pixels", vte_pane, answered(6, 1000000, 1000000), false, 51, 51},
    };
    for (const Case& c : cases) {
        const TerminalGeometry geometry = measured_geometry(c.pane, c.answers, c.through_tmux);
        // The columns stay the pane's own even where the answers name another number: 40 in the
        // tmux row, not 80.
        EXPECT_EQ(geometry.columns, c.pane.columns) << c.terminal;
        EXPECT_EQ(geometry.cell_width_px, c.cell_width_px) << c.terminal;
        EXPECT_EQ(geometry.cell_height_px, c.cell_height_px) << c.terminal;
    }
}

// Two sets of answers go in here: those of tmux itself, and those of the terminal outside, which
// arrive only when tmux lets the questions through. An empty outside set therefore means that
// passthrough is off.
TEST(Detection, PassesPicturesThroughTmuxOnlyWhenTheTerminalOutsideAnswered) {
    const std::vector<std::string> in_tmux = {"TERM=tmux-256color", "TMUX=/tmp/tmux-0/default,1,0"};
    // tmux claims no sixels of its own, so where a row expects sixels without asking for them,
    // they come from the terminal outside.
    const TerminalAnswers tmux{true, false, "tmux 3.3a"};
    const TerminalAnswers vt340{true, true, "XTerm(379)"};
    const TerminalAnswers kitty{true, false, "kitty(0.26.5)"};
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        TerminalMode requested;
        TerminalAnswers outside;
        TerminalMode mode;
        bool through_tmux;
        // Expected only where the choice was automatic and the outside stayed silent. When sixels
        // or symbols were asked for by name the request stands, and there is nothing to tell the
        // user.
        bool passthrough_refused;
    };
    using TerminalMode::automatic, TerminalMode::sixel, TerminalMode::symbols;
    // through_tmux follows the outside's answer, not the mode: plain xterm outside ends with
    // symbols and is still true, while sixels asked for with passthrough off are drawn with it
    // false. The last row has no TMUX variable, so only the version "tmux 3.3a" shows what the
    // inner terminal is.
    const std::vector<Case> cases = {
        {"xterm -ti vt340 outside", in_tmux, automatic, vt340, sixel, true, false},
        {"kitty outside", in_tmux, automatic, kitty, TerminalMode::kitty, true, false},
        {"plain xterm outside",
         in_tmux,
         automatic,
         {true, false, "XTerm(379)"},
         symbols,
         true,
         false},
        {"passthrough off", in_tmux, automatic, {}, symbols, false, true},
        {"sixels asked for, passthrough off", in_tmux, sixel, {}, sixel, false, false},
        {"sixels asked for", in_tmux, sixel, vt340, sixel, true, false},
        {"symbols asked for", in_tmux, symbols, {}, symbols, false, false},
        {"tmux known by its answer",
         {"TERM=screen-256color"},
         automatic,
         vt340,
         sixel,
         true,
         false},
    };
    for (const Case& c : cases) {
        const Drawing drawing = choose_drawing(c.requested, c.environment, tmux, c.outside);
        EXPECT_EQ(drawing.mode, c.mode) << c.name;
        EXPECT_EQ(drawing.through_tmux, c.through_tmux) << c.name;
        EXPECT_EQ(drawing.passthrough_refused, c.passthrough_refused) << c.name;
    }
    // GNU screen passes no questions on, and there is nothing to allow.
    const Drawing screen = choose_drawing(automatic, {"TERM=screen", "STY=1.pts-0.host"}, {}, {});
    // With no answers at all this looks like tmux with passthrough off, but STY and TERM=screen
    // mark GNU screen, so no refusal is reported.
    EXPECT_EQ(screen.mode, symbols);
    EXPECT_FALSE(screen.passthrough_refused);
    // The sixel limits are those of the terminal outside.
    const TerminalAnswers limited{true, true, "XTerm(379)", 16};
    // The 16 registers can only have come from the outside answers, as tmux's own leave that
    // number at its default.
    EXPECT_EQ(choose_drawing(automatic, in_tmux, tmux, limited).sixel,
              (SixelLimits{.colour_registers = 16}));
}

// Only a description that was found, is whole and has no cursor move counts against a terminal. An
// unknown name or a path in place of a name gives false, so a missing description does not stop
// the program from drawing.
TEST(Terminfo, ATerminalWithoutACursorMoveIsKnownByItsDescription) {
    struct Case {
        std::string term;
        bool lacks;
    };
    const std::vector<Case> cases = {
        {"dumb", true},  {"lpr", true},      {"xterm-256color", false},   {"linux", false},
        {"tmux", false}, {"no-such", false}, {"../../etc/passwd", false},
    };
    for (const Case& c : cases) {
        // A HOME that does not exist keeps descriptions in the user's own folder from deciding the
        // result.
        EXPECT_EQ(terminal_description_lacks_cursor_move(c.term, {"HOME=/nonexistent"}), c.lacks)
            << c.term;
    }
    // Bytes that are no description, or one cut short, say nothing.
    EXPECT_FALSE(description_lacks_cursor_move(""));
    // Twelve bytes are exactly the length of a terminfo header, so this gets past a check of the
    // size alone and has to be refused by its contents.
    EXPECT_FALSE(description_lacks_cursor_move(std::string(12, '\xFF')));
    // Reads the system's compiled descriptions, so the test depends on these two files being
    // installed at these paths.
    const std::string dumb = test_support::read_text("/lib/terminfo/d/dumb");
    EXPECT_TRUE(description_lacks_cursor_move(dumb));
    const std::string xterm = test_support::read_text("/lib/terminfo/x/xterm");
    EXPECT_FALSE(description_lacks_cursor_move(xterm));
    // Forty bytes hold the header but not the whole description. The cursor move cannot be found
    // there, and that must not be taken for a terminal without one.
    EXPECT_FALSE(description_lacks_cursor_move(xterm.substr(0, 40)));
    EXPECT_EQ(why_terminal_cannot_draw({"TERM=dumb"}),
              "this terminal (TERM=dumb) cannot move its cursor");
    // An empty text means there is no objection; an environment without TERM gives the same.
    EXPECT_EQ(why_terminal_cannot_draw({"TERM=xterm"}), "");
    EXPECT_EQ(why_terminal_cannot_draw({}), "");
}

}  // namespace
