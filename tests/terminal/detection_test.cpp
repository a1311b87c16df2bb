// SPDX-License-Identifier: GPL-2.0-or-later
// Which way of drawing each kind of terminal gets.
#include "host/terminal/detection.h"

#include <gtest/gtest.h>

namespace {

TEST(Detection, PicksPicturesWhereTheTerminalTakesThemAndBlocksElsewhere) {
    struct Case {
        std::vector<std::string> environment;
        TerminalMode requested;
        Drawing expected;
    };
    using enum TerminalMode;
    const Drawing kitty_drawing{kitty, ColourDepth::truecolor};
    const std::vector<Case> cases = {
        {{"TERM=xterm-kitty"}, automatic, kitty_drawing},
        {{"TERM=xterm-256color", "KITTY_WINDOW_ID=3"}, automatic, kitty_drawing},
        {{"TERM=foot"}, automatic, {sixel, ColourDepth::indexed_256}},
        {{"TERM=mlterm", "COLORTERM=truecolor"}, automatic, {sixel, ColourDepth::truecolor}},
        {{"TERM=xterm-256color"}, automatic, {symbols, ColourDepth::truecolor}},
        {{"TERM=screen"}, automatic, {symbols, ColourDepth::indexed_256}},
        {{"TERM=tmux-256color", "COLORTERM=24bit"}, automatic, {symbols, ColourDepth::truecolor}},
        // tmux inside kitty: the pictures would not get through.
        {{"TERM=xterm-kitty", "TMUX=/tmp/tmux-0/default,1,0"},
         automatic,
         {symbols, ColourDepth::truecolor}},
        {{}, automatic, {symbols, ColourDepth::indexed_256}},
        {{"TERM=xterm-kitty"}, symbols, {symbols, ColourDepth::truecolor}},
        {{"TERM=linux"}, sixel, {sixel, ColourDepth::indexed_256, CellSymbols::half_blocks}},
        {{"TERM=linux"}, automatic, {symbols, ColourDepth::indexed_256, CellSymbols::half_blocks}},
    };
    for (const Case& c : cases) {
        const Drawing drawing = choose_drawing(c.requested, c.environment);
        EXPECT_EQ(drawing, c.expected) << (c.environment.empty() ? "" : c.environment[0]);
    }
}

}  // namespace
