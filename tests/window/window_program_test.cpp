// SPDX-License-Identifier: GPL-2.0-or-later
// The program as a user runs it: in a window on a virtual X server, ended by the frame limit,
// by Esc typed into the window, by Ctrl+C, and refused when there is no display.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/program_runner.h"
#include "support/xvfb.h"

using namespace std::chrono_literals;

namespace {

const std::string credit = "\r\nCode by Tolvane.\r\n";

using test_support::Child;
using test_support::tool_on_path;
using test_support::Xvfb;

class WindowProgram : public testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = new Xvfb; }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_->ok()) {
            GTEST_SKIP() << server_->problem();
        }
    }

    std::map<std::string, std::string> desktop() const { return {{"DISPLAY", server_->display()}}; }

    // Blocks until the program's window is mapped on the server.
    void wait_for_window() const {
        Child search({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^starscroll$"},
                     desktop());
        ASSERT_TRUE(search.wait(20s)) << "no window appeared";
    }

    static Xvfb* server_;
};

Xvfb* WindowProgram::server_ = nullptr;

TEST_F(WindowProgram, RunsTheGivenFramesAndPrintsTheCredit) {
    Child intro({INTRO_BINARY, "--frames", "140"}, desktop(), {"WAYLAND_DISPLAY"});
    const auto outcome = intro.wait();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, 0) << outcome->err;
    EXPECT_EQ(outcome->out, credit);
    EXPECT_EQ(outcome->err, "");
}

TEST_F(WindowProgram, EscHeldInTheWindowEndsWithTheFadeAndTheCredit) {
    if (!tool_on_path("xdotool")) {
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    }
    Child intro({INTRO_BINARY}, desktop(), {"WAYLAND_DISPLAY"});
    wait_for_window();
    // Held until the run ends, so that a sample sees it down however late the window reads it.
    Child press({"xdotool", "search", "--onlyvisible", "--name", "^starscroll$", "windowfocus",
                 "--sync", "keydown", "Escape"},
                desktop());
    ASSERT_TRUE(press.wait());
    const auto outcome = intro.wait();
    Child release({"xdotool", "keyup", "Escape"}, desktop());
    ASSERT_TRUE(release.wait());
    ASSERT_TRUE(outcome) << "Esc did not end the run";
    EXPECT_EQ(outcome->status, 0) << outcome->err;
    EXPECT_EQ(outcome->out, credit);
}

TEST_F(WindowProgram, CtrlCActsAsEscAndASecondEndsAtOnce) {
    if (!tool_on_path("xdotool")) {
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    }
    {
        Child intro({INTRO_BINARY}, desktop(), {"WAYLAND_DISPLAY"});
        wait_for_window();
        intro.signal(SIGINT);
        const auto outcome = intro.wait();
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->status, 0) << outcome->err;
        EXPECT_EQ(outcome->out, credit);
    }
    {
        Child intro({INTRO_BINARY}, desktop(), {"WAYLAND_DISPLAY"});
        wait_for_window();
        intro.signal(SIGINT);
        std::this_thread::sleep_for(100ms);  // into the fade, which lasts 0.9 s
        intro.signal(SIGINT);
        const auto outcome = intro.wait();
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->status, 130);
        EXPECT_EQ(outcome->out, "");
        EXPECT_EQ(outcome->err, "starscroll: interrupted\n");
    }
}

// This server has no window manager, so nobody acts on a fullscreen request: the window must
// cover the display itself, and F11 must bring it back where it was.
TEST_F(WindowProgram, FullscreenCoversTheDisplayWithoutAWindowManager) {
    if (!tool_on_path("xdotool")) {
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    }
    const auto geometry = [&] {
        Child shell({"sh", "-c",
                     "xdotool search --onlyvisible --name '^starscroll$' getwindowgeometry --shell "
                     ">&2"},
                    desktop());
        const auto outcome = shell.wait();
        const std::string text = outcome ? outcome->err : "";
        const auto value = [&](const std::string& key) {
            const auto at = text.find(key + "=");
            return at == std::string::npos ? -1 : std::stoi(text.substr(at + key.size() + 1));
        };
        return std::vector<int>{value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
    };
    // The window's geometry once it is `expected`, or as it stands after a generous wait.
    const auto geometry_becomes = [&](const std::vector<int>& expected) {
        std::vector<int> now = geometry();
        for (int tries = 0; tries < 200 && now != expected; ++tries) {
            std::this_thread::sleep_for(100ms);
            now = geometry();
        }
        return now;
    };
    const std::vector<int> whole{0, 0, 1280, 1024};
    Child intro({INTRO_BINARY, "--fullscreen"}, desktop(), {"WAYLAND_DISPLAY"});
    wait_for_window();
    EXPECT_EQ(geometry_becomes(whole), whole) << "--fullscreen";
    Child toggle({"sh", "-c",
                  "xdotool search --onlyvisible --name '^starscroll$' windowfocus --sync key F11"},
                 desktop());
    ASSERT_TRUE(toggle.wait());
    const std::vector<int> windowed{160, 152, 960, 720};
    EXPECT_EQ(geometry_becomes(windowed), windowed) << "F11 back to the window";
    Child again({"sh", "-c",
                 "xdotool search --onlyvisible --name '^starscroll$' windowfocus --sync key F11"},
                desktop());
    ASSERT_TRUE(again.wait());
    EXPECT_EQ(geometry_becomes(whole), whole) << "F11";
    intro.signal(SIGINT);
    const auto outcome = intro.wait();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, 0) << outcome->err;
}

}  // namespace

// Needs no server: without a display the program says so at once.
TEST(WindowProgramWithoutDisplay, SaysSoInOneLineAndHowToRecord) {
    struct Case {
        std::map<std::string, std::string> env;
        std::vector<std::string> unset;
    };
    const Case cases[] = {
        {{}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}},
        {{{"DISPLAY", ":65000"}}, {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}},  // nobody listens there
    };
    for (const Case& c : cases) {
        Child intro({INTRO_BINARY}, c.env, c.unset);
        const auto outcome = intro.wait();
        ASSERT_TRUE(outcome) << "it hung";
        EXPECT_EQ(outcome->status, 1);
        EXPECT_EQ(outcome->out, "");
        // One line; how to record instead, and other ways if the build has them.
        const std::string& err = outcome->err;
        EXPECT_EQ(
            err.rfind("starscroll: no display found; record the intro instead with --record ", 0),
            0u)
            << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
}
