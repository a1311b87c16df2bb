// SPDX-License-Identifier: GPL-2.0-or-later
// The bytes sent to the terminal: every string and synchronised update that is opened is closed,
// and nothing is closed that was not opened (kitty reports a lone terminator as a parse error).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/terminal/kitty_renderer.h"
#include "host/terminal/raw_mode.h"
#include "host/terminal/sixel_renderer.h"
#include "host/terminal/symbols_renderer.h"
#include "support/pty.h"

namespace {

// Where the stream first closes what it had not opened, or leaves something open; "" if never.
std::string first_imbalance(const std::string& out) {
    bool in_string = false;
    bool in_update = false;
    for (std::size_t at = 0; at + 1 < out.size(); ++at) {
        if (out[at] != '\x1b') {
            continue;
        }
        const std::string here = out.substr(at, 8);
        if (in_string && out[at + 1] == '\x1b') {
            ++at;  // doubled inside tmux's passthrough
            continue;
        }
        if (out[at + 1] == '\\') {
            if (!in_string) {
                return "a terminator without a string at " + std::to_string(at);
            }
            in_string = false;
        } else if (in_string) {
            return "an escape inside a string at " + std::to_string(at);
        } else if (out[at + 1] == 'P' || out[at + 1] == '_') {
            in_string = true;
        } else if (here == "\x1b[?2026h") {
            if (in_update) {
                return "an update begun twice at " + std::to_string(at);
            }
            in_update = true;
        } else if (here == "\x1b[?2026l") {
            if (!in_update) {
                return "an update ended that was not begun at " + std::to_string(at);
            }
            in_update = false;
        }
    }
    return in_string ? "a string left open" : in_update ? "an update left open" : "";
}

TEST(Stream, EveryRendererClosesWhatItOpensAndNothingElse) {
    auto first = std::make_unique<StoredPicture>();
    first->number = 1;
    first->dac[2 * 3] = 52;
    std::fill_n(first->pixels.begin() + 90 * screen_width, 9 * screen_width, std::uint8_t{2});
    auto second = std::make_unique<StoredPicture>(*first);
    second->pixels[5] = 2;

    std::vector<std::pair<const char*, std::unique_ptr<Renderer>>> renderers;
    renderers.emplace_back("kitty", std::make_unique<KittyRenderer>());
    renderers.emplace_back("sixel",
                           std::make_unique<SixelRenderer>(SixelLimits{.colour_registers = 16}));
    renderers.emplace_back("symbols", std::make_unique<SymbolsRenderer>(ColourDepth::truecolor));
    for (const auto& [name, renderer] : renderers) {
        renderer->resize({.columns = 100, .rows = 30, .cell_width_px = 8, .cell_height_px = 16});
        std::string out;
        renderer->draw(*first, out);
        renderer->draw(*second, out);
        renderer->draw(*second, out);
        renderer->clean_up(out);
        EXPECT_EQ(first_imbalance(out), "") << name;
    }
}

TEST(Stream, APictureCutShortIsClosedAndOnlyThen) {
    struct Case {
        std::string sent;
        std::string closing;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"\x1b[?2026h\x1b[1;1H\xE2\x96\x80\x1b[?2026l", ""},
        {"\x1b[?2026h\x1b[1;1H\xE2\x96", "\x1b[?2026l"},
        {"\x1b[5;1H\x1bP0;1;0q\"1;1;640;480#1;2;0;0;0#1!640~-", "\x1b\\"},
        {"\x1b_Ga=T,m=1;AAAA\x1b\\\x1b_Gm=0;AA", "\x1b\\"},
        {"\x1b_Ga=T,m=0;AAAA\x1b\\", ""},
        {"\x1b[?2026h\x1bP0;1;0q#1", "\x1b\\\x1b[?2026l"},
        // Through tmux: the inner terminator, its ESC doubled, does not end tmux's string.
        {"\x1bPtmux;\x1b\x1bP0;1;0q#1\x1b\x1b\\", "\x1b\\"},
        {"\x1bPtmux;\x1b\x1bP0;1;0q#1\x1b\x1b\\\x1b\\", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(closing_of(c.sent), c.closing) << c.sent.substr(1);
        EXPECT_EQ(first_imbalance(c.sent + c.closing), "") << c.sent.substr(1);
    }
}

// What tmux passes on to the terminal outside (its passthrough strings, unwrapped), and what it
// keeps for the pane.
std::pair<std::string, std::string> outside_and_pane(const std::string& out) {
    const std::string opening = "\x1bPtmux;";
    std::string outside;
    std::string pane;
    std::size_t at = 0;
    while (at < out.size()) {
        if (out.compare(at, opening.size(), opening) != 0) {
            pane += out[at++];
            continue;
        }
        at += opening.size();
        while (at < out.size() && !(out[at] == '\x1b' && out[at + 1] == '\\')) {
            at += out[at] == '\x1b' ? 1 : 0;  // the first of a doubled ESC
            outside += out[at++];
        }
        at += 2;
    }
    return {outside, pane};
}

// Through tmux, pictures reach the terminal outside whole, each placed from the pane's
// top-left cell there; the pane itself gets only the clearing of its screen.
TEST(Stream, PicturesThroughTmuxGoWholeToThePanesPlaceOutside) {
    auto picture = std::make_unique<StoredPicture>();
    picture->dac[2 * 3] = 52;
    std::fill_n(picture->pixels.begin() + 90 * screen_width, 9 * screen_width, std::uint8_t{2});
    std::vector<std::pair<const char*, std::unique_ptr<Renderer>>> renderers;
    renderers.emplace_back("kitty", std::make_unique<KittyRenderer>());
    renderers.emplace_back("sixel",
                           std::make_unique<SixelRenderer>(SixelLimits{.colour_registers = 16}));
    for (const auto& [name, renderer] : renderers) {
        renderer->resize({.columns = 60,
                          .rows = 20,
                          .cell_width_px = 8,
                          .cell_height_px = 16,
                          .through_tmux = true,
                          .origin_column = 41,
                          .origin_row = 3});
        std::string out;
        renderer->draw(*picture, out);
        renderer->clean_up(out);
        EXPECT_EQ(first_imbalance(out), "") << name;
        const auto [outside, pane] = outside_and_pane(out);
        EXPECT_EQ(pane, "\x1b[0m\x1b[2J") << name;
        EXPECT_EQ(first_imbalance(outside), "") << name;
        // Every cursor move lands inside the pane's place: rows 4..23, columns 42..101.
        for (std::size_t move = outside.find("\x1b["); move != std::string::npos;
             move = outside.find("\x1b[", move + 1)) {
            const std::size_t end = outside.find_first_of("ABCDEFGHJKSTfhlmq", move + 2);
            if (end == std::string::npos || outside[end] != 'H') {
                continue;
            }
            const std::string place = outside.substr(move + 2, end - move - 2);
            const int row = std::stoi(place);
            const int column = std::stoi(place.substr(place.find(';') + 1));
            EXPECT_TRUE(row >= 4 && row <= 23 && column >= 42 && column <= 101)
                << name << " at " << place;
        }
    }
}

// What the terminal gets from taking it over to handing it back, on a pseudo-terminal: balanced,
// and the screen cleared with the cursor homed before the alternate screen is left, so that a
// terminal without one (GNU screen's default) shows the credit at the top.
TEST(Stream, HandingBackClearsTheScreenAndClosesNothingUnopened) {
    test_support::Pty pty;
    ASSERT_TRUE(pty.ok());
    {
        RawMode raw(pty.terminal(), pty.terminal());
        raw.restore();
    }
    const std::string seen = pty.read_output();
    EXPECT_EQ(first_imbalance(seen), "");
    const std::size_t leave = seen.rfind("\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos);
    const std::size_t clear = seen.rfind("\x1b[2J\x1b[H");
    EXPECT_TRUE(clear != std::string::npos && clear < leave) << "cleared and homed, then left";
}

}  // namespace
