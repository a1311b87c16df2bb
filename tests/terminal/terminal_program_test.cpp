// SPDX-License-Identifier: GPL-2.0-or-later
// The built program in a real terminal: a tmux pane, typed into and read back as a user sees it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "intro/scroller/message.h"
#include "support/files.h"
#include "support/program_runner.h"
#include "terminal/cell_screen.h"

namespace fs = std::filesystem;

namespace {

using test_support::capture_output;
using test_support::read_text;
using test_support::shell_quote;
using test_support::tool_on_path;

// Whether the text holds a cell of the picture: a sextant, a quadrant or a half block.
bool shows_picture(const std::string& text) {
    return text.find("\xF0\x9F\xAC") != std::string::npos ||
           text.find("\xE2\x96") != std::string::npos;
}

// One tmux server of our own with one pane of a fixed size, running the intro from a shell
// that notes the line settings before and after, and the exit status.
class TmuxPane : public testing::Test {
  protected:
    void SetUp() override {
        if (!tool_on_path("tmux")) {
            GTEST_SKIP() << "tmux is not installed (scripts/install-deps installs it)";
        }
        dir_ = test_support::fresh_test_folder("intro-tmux");
    }

    void TearDown() override {
        if (!dir_.empty()) {
            tmux("kill-server");
            fs::remove_all(dir_);
        }
    }

    std::string tmux(const std::string& arguments) const {
        return capture_output("env -u TMUX tmux -S " + shell_quote(socket_.string()) + " " +
                              arguments + " 2>&1");
    }

    void start(const std::string& environment, const std::string& arguments, int columns = 100,
               int rows = 30, const std::string& presenter = "--terminal") {
        // A server of its own for every run: a new one on a socket just killed may not start.
        socket_ = dir_ / ("socket" + std::to_string(++runs_));
        fs::remove(dir_ / "status");
        const std::string d = dir_.string();
        // The shell outlives a Ctrl+C meant for the intro, to report on it.
        const std::string script =
            "trap : INT TERM; stty -g >" + shell_quote(d + "/before") + "; env " + environment +
            " " + shell_quote(STARSCROLL_BINARY) + " " + presenter + " " + arguments +
            "; echo $? >" + shell_quote(d + "/status.tmp") + "; stty -g >" +
            shell_quote(d + "/after") + "; mv " + shell_quote(d + "/status.tmp") + " " +
            shell_quote(d + "/status") + "; exec sleep 600";
        tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " +
             std::to_string(rows) + " " + shell_quote("sh -c " + shell_quote(script)));
        const std::string pid = tmux("display -p '#{pane_pid}'");
        ASSERT_FALSE(pid.empty());
    }

    // The pane's text; with escapes, colours included.
    std::string capture(bool escapes = false) const {
        return tmux(std::string("capture-pane -p") + (escapes ? " -e" : ""));
    }

    // Waits (within a generous bound, for a loaded machine) until `done` holds.
    template <typename Condition>
    bool eventually(Condition done, std::chrono::seconds bound = std::chrono::seconds(60)) const {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < until) {
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    }

    bool intro_running() const {
        return eventually([this] { return shows_picture(capture()); });
    }

    bool ended() const {
        return eventually([this] { return fs::exists(dir_ / "status"); });
    }

    int status() const { return std::stoi(read_text(dir_ / "status")); }

    void expect_terminal_restored() const {
        EXPECT_EQ(read_text(dir_ / "before"), read_text(dir_ / "after")) << "line settings";
        EXPECT_EQ(tmux("display -p '#{alternate_on} #{cursor_flag}'"), "0 1\n")
            << "the normal screen with the cursor shown";
    }

    fs::path dir_;
    fs::path socket_;
    int runs_ = 0;
};

TEST_F(TmuxPane, EscapeFadesThenLeavesTheCreditOnTheRestoredScreen) {
    start("COLORTERM=truecolor", "--terminal-mode symbols");
    ASSERT_TRUE(intro_running()) << capture();
    tmux("send-keys Escape");
    ASSERT_TRUE(ended()) << capture();
    EXPECT_EQ(status(), 0);
    expect_terminal_restored();
    EXPECT_NE(capture().find("Code by Tolvane."), std::string::npos) << capture();
    EXPECT_FALSE(shows_picture(capture())) << "no picture left behind";
    EXPECT_NE(
        capture().find("starscroll: the message is readable in a terminal of 200 x 75 cells or "
                       "more; this one had 100 x 30"),
        std::string::npos)
        << capture();
}

// The message read back from the pane, glyph by glyph, as a user reads it: in the sextants asked
// for, and in the quadrants tmux gets by itself, each at the size it needs.
TEST_F(TmuxPane, TheMessageCanBeReadInThePane) {
    struct Case {
        const char* mode;
        CellSymbols symbols;
        TerminalGeometry geometry;
    };
    for (const Case& c : {Case{"--terminal-mode sextants", CellSymbols::sextants, {160, 50}},
                          Case{"", CellSymbols::quadrants, {200, 75}}}) {
        const TerminalGeometry geometry = c.geometry;
        start("COLORTERM=truecolor", c.mode, geometry.columns, geometry.rows);
        ASSERT_TRUE(intro_running()) << capture();
        // Once the message fills the band (320 columns at 2 a frame, 2.3 s at full speed, longer
        // on a loaded machine), a capture taken while no update is half done reads the message.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const std::string message = std::string(scroll_message) + scroll_message;
        const auto spread = [](const std::string& read) {
            const std::size_t first = read.find_first_not_of(' ');
            return first == std::string::npos ? 0 : read.find_last_not_of(' ') - first;
        };
        std::string text;
        EXPECT_TRUE(eventually(
            [&] {
                test_support::Screen screen(geometry.columns, geometry.rows);
                screen.capture = true;
                screen.feed(capture(true));
                text = test_support::read_band(screen, geometry, nullptr, c.symbols);
                return test_support::misread(text, message) <= 2 && spread(text) >= 35;
            },
            std::chrono::seconds(30)))
            << c.mode << ": read \"" << text << "\" from\n"
            << capture();
        tmux("send-keys Escape");
        ASSERT_TRUE(ended()) << capture();
        EXPECT_EQ(status(), 0);
        EXPECT_EQ(capture().find("starscroll: the message is readable"), std::string::npos)
            << "no note at a size where it can be read";
        tmux("kill-server");
    }
}

TEST_F(TmuxPane, ShowsTheBandsRedTextInBothColourDepths) {
    const std::regex truecolor_red("[34]8;2;(1[5-9][0-9]|2[0-5][0-9]);0;0m");
    const std::regex indexed_red("[34]8;5;(124|160)m");
    for (const auto& [environment, colour] :
         {std::pair{"COLORTERM=truecolor", truecolor_red}, std::pair{"COLORTERM=", indexed_red}}) {
        const std::regex& red = colour;  // a lambda may not capture a structured binding in clang
        start(environment, "");
        ASSERT_TRUE(intro_running()) << capture();
        // The band is in the middle rows of the 30-row pane; the red appears as the text scrolls
        // in.
        EXPECT_TRUE(eventually(
            [&] {
                const std::string band = tmux("capture-pane -p -e -S 13 -E 15");
                return std::regex_search(band, red);
            },
            std::chrono::seconds(30)))
            << environment << ":\n"
            << tmux("capture-pane -p -e -S 13 -E 15");
        tmux("kill-server");
    }
}

TEST_F(TmuxPane, CtrlCActsAsEscapeAndASecondOneEndsAtOnce) {
    start("", "");
    ASSERT_TRUE(intro_running()) << capture();
    tmux("send-keys C-c");
    ASSERT_TRUE(ended()) << capture();
    EXPECT_EQ(status(), 0);
    expect_terminal_restored();
    EXPECT_NE(capture().find("Code by Tolvane."), std::string::npos);

    tmux("kill-server");
    start("", "");
    ASSERT_TRUE(intro_running()) << capture();
    // Both land before the fade is over, so the run ends without its credit: sent straight to
    // the intro, so that no tmux client started on a loaded machine comes after the fade. Apart,
    // since two signals of a kind that arrive together count as one.
    const std::string shell = tmux("display -p '#{pane_pid}'");
    const std::string intro =
        capture_output("pgrep -P " + shell.substr(0, shell.size() - 1) + " | head -n 1");
    ASSERT_FALSE(intro.empty());
    const pid_t pid = std::stoi(intro);
    ::kill(pid, SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(pid, SIGINT);
    ASSERT_TRUE(ended()) << capture();
    EXPECT_EQ(status(), 130);
    expect_terminal_restored();
    EXPECT_EQ(capture().find("Code by Tolvane."), std::string::npos);
    EXPECT_NE(capture().find("starscroll: interrupted"), std::string::npos) << capture();
}

TEST_F(TmuxPane, SigtermActsAsEscape) {
    start("", "");
    ASSERT_TRUE(intro_running()) << capture();
    const std::string shell = tmux("display -p '#{pane_pid}'");
    const std::string intro =
        capture_output("pgrep -P " + shell.substr(0, shell.size() - 1) + " | head -n 1");
    ASSERT_FALSE(intro.empty());
    ::kill(std::stoi(intro), SIGTERM);
    ASSERT_TRUE(ended()) << capture();
    EXPECT_EQ(status(), 0);
    expect_terminal_restored();
    EXPECT_NE(capture().find("Code by Tolvane."), std::string::npos);
}

TEST_F(TmuxPane, OtherKeysAndArrowsDoNotEndIt) {
    start("", "");
    ASSERT_TRUE(intro_running()) << capture();
    tmux("send-keys Up Left a Space F1");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(fs::exists(dir_ / "status"));
    tmux("send-keys Escape");
    ASSERT_TRUE(ended()) << capture();
    EXPECT_EQ(status(), 0);
}

// The widest line of the pane's text, in characters.
std::size_t widest_line(const std::string& text) {
    std::size_t widest = 0;
    std::size_t width = 0;
    for (const char c : text) {
        if (c == '\n') {
            width = 0;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            widest = std::max(widest, ++width);
        }
    }
    return widest;
}

TEST_F(TmuxPane, RefitsWhenTheTerminalIsResized) {
    start("", "", 100, 30);
    ASSERT_TRUE(intro_running()) << capture();
    tmux("resize-window -x 40 -y 12");
    // 12 rows of cells twice as tall as wide give a 4:3 picture of 32 columns, from column 5.
    EXPECT_TRUE(eventually(
        [this] {
            const std::string text = capture();
            return widest_line(text) <= 36 && shows_picture(text);
        },
        std::chrono::seconds(30)))
        << capture();
    tmux("send-keys Escape");
    ASSERT_TRUE(ended()) << capture();
    EXPECT_EQ(status(), 0);
}

TEST_F(TmuxPane, FramesEndsTheRunByItself) {
    start("", "--frames 70");
    ASSERT_TRUE(ended()) << capture();
    EXPECT_EQ(status(), 0);
    expect_terminal_restored();
}

// A recording's progress bar in a pane narrower than its full line: one line, updated in place
// and never wrapped, so no stack of old bars is left on the screen.
TEST_F(TmuxPane, TheProgressBarFitsANarrowTerminal) {
    constexpr int columns = 40;
    start("", "--record " + shell_quote((dir_ / "out.y4m").string()) + " --frames 100000", columns,
          12, "");
    // The lines that show the count of pictures, like 1234/100064.
    const auto bars = [this] {
        std::vector<std::string> found;
        std::istringstream lines(capture());
        for (std::string line; std::getline(lines, line);) {
            if (line.find("/100064") != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    };
    // From half a second on it tells the time left.
    ASSERT_TRUE(eventually([&] {
        const std::vector<std::string> seen = bars();
        return !seen.empty() && seen.back().find("left") != std::string::npos;
    })) << capture();
    for (int look = 0; look < 10; ++look) {
        const std::vector<std::string> seen = bars();
        EXPECT_EQ(seen.size(), 1u) << capture();
        for (const std::string& line : seen) {
            EXPECT_LT(line.find_last_not_of(' '), static_cast<std::size_t>(columns - 1)) << line;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    tmux("send-keys C-c");
    ASSERT_TRUE(ended()) << capture();
    EXPECT_EQ(status(), 130);
    EXPECT_TRUE(bars().empty()) << "bars left behind:\n" << capture();
}

// A terminal that cannot move its cursor gets no escape at all: one line, and --record offered.
TEST_F(TmuxPane, RefusesATerminalThatCannotMoveItsCursor) {
    for (const char* term : {"dumb", "lpr"}) {
        start(std::string("TERM=") + term, "", 200);
        ASSERT_TRUE(ended()) << capture();
        EXPECT_EQ(status(), 1) << term;
        const std::string line = std::string("starscroll: --terminal: this terminal (TERM=") +
                                 term +
                                 ") cannot move its cursor; record the intro instead with --record";
        EXPECT_NE(capture().find(line), std::string::npos) << capture();
        expect_terminal_restored();
        tmux("kill-server");
    }
}

TEST(TerminalProgram, RefusesWhenStandardOutputIsNoTerminal) {
    const fs::path dir = test_support::fresh_test_folder("intro-no-terminal");
    const test_support::Outcome outcome =
        test_support::run_program(STARSCROLL_BINARY, {"--terminal"}, dir);
    fs::remove_all(dir);
    EXPECT_EQ(outcome.status, 1) << "a refusal of the machine's, not a mistake of the command line";
    EXPECT_EQ(outcome.err.rfind("starscroll: --terminal: standard output is not a terminal", 0), 0u)
        << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
}

}  // namespace
