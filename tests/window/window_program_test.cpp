// SPDX-License-Identifier: GPL-2.0-or-later
// The program as a user runs it: in a window on a virtual X server, ended by the frame limit,
// by Esc typed into the window, by Ctrl+C, and refused when there is no display.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/program_runner.h"
#include "support/weston.h"
#include "support/x_screen.h"
#include "support/xvfb.h"

using namespace std::chrono_literals;

namespace {

const std::string credit = "\r\nCode by Tolvane.\r\n";

using test_support::Child;
using test_support::read_screen;
using test_support::Screen;
using test_support::tool_on_path;
using test_support::Weston;
using test_support::Xvfb;

enum class Desktop { x11, wayland };

// The band's font is two reds on black: nothing else on these desktops is that colour.
bool band_red(std::uint32_t colour) {
    return (colour >> 16 & 0xFF) > 100 && (colour >> 8 & 0xFF) < 60 && (colour & 0xFF) < 60;
}

// The program run on an X server, and on a Wayland compositor whose output is a window on an X
// server of its own (so that keys typed there reach the program through the compositor).
class WindowProgram : public testing::TestWithParam<Desktop> {
  protected:
    static void TearDownTestSuite() {
        x_server_.reset();
        compositor_.reset();
    }
    void SetUp() override {
        if (GetParam() == Desktop::x11) {
            if (!x_server_) {
                x_server_ = std::make_unique<Xvfb>();
            }
            if (!x_server_->ok()) {
                GTEST_SKIP() << x_server_->problem();
            }
        } else {
            if (!compositor_) {
                compositor_ = std::make_unique<Weston>();
            }
            if (!compositor_->ok()) {
                GTEST_SKIP() << compositor_->problem();
            }
        }
    }

    bool on_wayland() const { return GetParam() == Desktop::wayland; }

    // The program's environment: the one desktop, and no way to the other.
    std::map<std::string, std::string> desktop() const {
        if (on_wayland()) {
            return compositor_->env();
        }
        return {{"DISPLAY", x_server_->display()}};
    }
    std::vector<std::string> not_there() const {
        return {on_wayland() ? "DISPLAY" : "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    }
    // The X server that shows what the program draws, and that xdotool types into.
    std::string x_display() const {
        return on_wayland() ? compositor_->x_display() : x_server_->display();
    }
    std::map<std::string, std::string> x_env() const { return {{"DISPLAY", x_display()}}; }
    // Which X window keys go to: the program's own, or the compositor's output.
    std::string key_window() const {
        return on_wayland() ? "--classname '^weston'" : "--onlyvisible --name '^starscroll$'";
    }
    // On X the program's window is given the focus first. On Wayland the X focus stays where it
    // is: the compositor's output covers its X server's screen, whose focus follows the pointer,
    // so keys reach the compositor already. Moving that focus to the output by hand makes
    // weston's X11 backend take the keyboard from the program's window (wl_keyboard.leave), and
    // under load it now and then never hands it back, so the key reaches nobody. Instead a click
    // in the middle of the output, where the program's window is, as a user would click, gives
    // the window the keyboard should the compositor not have yet; the pointer goes to a corner
    // first, as a move to where it already is would tell the compositor nothing.
    void type(const std::string& xdotool_keys) const {
        const std::string focus =
            on_wayland() ? "mousemove --window %1 0 0 mousemove --window %1 640 512 click 1 "
                         : "windowfocus --sync ";
        Child typing({"sh", "-c", "xdotool search " + key_window() + " " + focus + xdotool_keys},
                     x_env());
        ASSERT_TRUE(typing.wait());
    }

    // Blocks until the program's window is on the screen, showing the band.
    void wait_for_window() const {
        if (!on_wayland()) {
            Child search({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^starscroll$"},
                         x_env());
            ASSERT_TRUE(search.wait(20s)) << "no window appeared";
            return;
        }
        for (int tries = 0; tries < 200; ++tries) {
            const Screen screen = read_screen(x_display(), Weston::width, Weston::height);
            if (std::any_of(screen.pixels.begin(), screen.pixels.end(), band_red)) {
                return;
            }
            std::this_thread::sleep_for(100ms);
        }
        FAIL() << "the compositor never showed the band";
    }

    static std::unique_ptr<Xvfb> x_server_;
    static std::unique_ptr<Weston> compositor_;
};

std::unique_ptr<Xvfb> WindowProgram::x_server_;
std::unique_ptr<Weston> WindowProgram::compositor_;

TEST_P(WindowProgram, RunsTheGivenFramesAndPrintsTheCredit) {
    Child intro({STARSCROLL_BINARY, "--frames", "140"}, desktop(), not_there());
    const auto outcome = intro.wait();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, 0) << outcome->err;
    EXPECT_EQ(outcome->out, credit);
    EXPECT_EQ(outcome->err, "");
}

TEST_P(WindowProgram, EscHeldInTheWindowEndsWithTheFadeAndTheCredit) {
    if (!tool_on_path("xdotool")) {
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    }
    Child intro({STARSCROLL_BINARY}, desktop(), not_there());
    wait_for_window();
    // Held until the run ends, so that a sample sees it down however late the window reads it.
    type("keydown Escape");
    const auto outcome = intro.wait();
    Child release({"xdotool", "keyup", "Escape"}, x_env());
    ASSERT_TRUE(release.wait());
    ASSERT_TRUE(outcome) << "Esc did not end the run";
    EXPECT_EQ(outcome->status, 0) << outcome->err;
    EXPECT_EQ(outcome->out, credit);
}

TEST_P(WindowProgram, CtrlCActsAsEscAndASecondEndsAtOnce) {
    if (!tool_on_path("xdotool")) {
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    }
    {
        Child intro({STARSCROLL_BINARY}, desktop(), not_there());
        wait_for_window();
        intro.signal(SIGINT);
        const auto outcome = intro.wait();
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->status, 0) << outcome->err;
        EXPECT_EQ(outcome->out, credit);
    }
    {
        Child intro({STARSCROLL_BINARY}, desktop(), not_there());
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
TEST_P(WindowProgram, FullscreenCoversTheDisplayWithoutAWindowManager) {
    if (!tool_on_path("xdotool")) {
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    }
    if (on_wayland()) {
        GTEST_SKIP() << "a compositor always acts on fullscreen; covering the display by hand "
                        "is for X servers without a window manager (FullscreenShowsFourByThree "
                        "is this test's Wayland side)";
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
    Child intro({STARSCROLL_BINARY, "--fullscreen"}, desktop(), not_there());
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

// The window offers the window manager every size of its icon, not one picture to scale down.
TEST_P(WindowProgram, OffersEveryIconSize) {
    if (!tool_on_path("xdotool") || !tool_on_path("xprop")) {
        GTEST_SKIP() << "xdotool or xprop is not installed (Debian packages xdotool, x11-utils)";
    }
    if (on_wayland()) {
        GTEST_SKIP() << "SDL offers a Wayland compositor no icon; the desktop entry's names it";
    }
    Child intro({STARSCROLL_BINARY}, desktop(), not_there());
    wait_for_window();
    Child shell({"sh", "-c",
                 "xprop -id \"$(xdotool search --onlyvisible --name '^starscroll$')\" "
                 "-len 1000000 _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' >&2"},
                desktop());
    const auto sizes = shell.wait();
    intro.signal(SIGINT);
    ASSERT_TRUE(intro.wait());
    ASSERT_TRUE(sizes);
    std::string expected;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        expected += "Icon (" + std::to_string(size) + " x " + std::to_string(size) + ")\n";
    }
    EXPECT_EQ(sizes->err, expected);
}

// What the screen shows with --fullscreen: the picture across the whole width at 4:3, 1280 x 960
// in the middle of 1280 x 1024, so the band (picture rows 90 to 98, 4.8 screen rows each) lies
// across screen rows 464 to 506 and the message comes in at the screen's right edge; after F11,
// in a window of 960 x 720, it is 3.6 rows each.
TEST_P(WindowProgram, FullscreenShowsFourByThree) {
    if (!tool_on_path("xdotool")) {
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    }
    Child intro({STARSCROLL_BINARY, "--fullscreen"}, desktop(), not_there());
    wait_for_window();
    struct Band {
        int top = 1 << 20;
        int bottom = -1;
        int left = 1 << 20;
        int right = -1;
        int rows() const { return bottom - top + 1; }
    };
    // Where the band's red lies on the screen, over a second of pictures (so that the letters
    // passing by fill it), once it is `rows` rows high or after a generous wait.
    const auto band_becomes = [&](int rows) {
        Band band;
        for (int second = 0; second < 10 && band.rows() != rows; ++second) {
            band = Band{};
            for (int look = 0; look < 8; ++look) {
                const Screen screen = read_screen(x_display(), 1280, 1024);
                for (int y = 0; y < screen.height; ++y) {
                    for (int x = 0; x < screen.width; ++x) {
                        if (band_red(screen.at(x, y))) {
                            band = {std::min(band.top, y), std::max(band.bottom, y),
                                    std::min(band.left, x), std::max(band.right, x)};
                        }
                    }
                }
                std::this_thread::sleep_for(125ms);
            }
        }
        return band;
    };
    const Band full = band_becomes(43);
    EXPECT_EQ(full.top, 464);
    EXPECT_EQ(full.bottom, 506);
    EXPECT_GE(full.right, 1272) << "the message comes in at the screen's right edge";
    type("key F11");
    const Band windowed = band_becomes(32);
    EXPECT_EQ(windowed.rows(), 32) << "F11 left the window fullscreen";
    EXPECT_LE(windowed.right - windowed.left, 960);
    intro.signal(SIGINT);
    const auto outcome = intro.wait();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, 0) << outcome->err;
}

INSTANTIATE_TEST_SUITE_P(On, WindowProgram, testing::Values(Desktop::x11, Desktop::wayland),
                         [](const testing::TestParamInfo<Desktop>& desktop) {
                             return desktop.param == Desktop::x11 ? "X11" : "Wayland";
                         });

}  // namespace

// Needs no server: without a display the program says so at once.
TEST(WindowProgramWithoutDisplay, SaysSoInOneLineAndHowToRecord) {
    struct Case {
        std::map<std::string, std::string> env;
        std::vector<std::string> unset;
        const char* why;  // what the line says after "no display found"
    };
    const Case cases[] = {
        {{}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, ""},
        {{{"DISPLAY", ":65000"}},  // nobody listens there
         {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
         ": no X server answers at DISPLAY=:65000"},
        // No compositor: libwayland would say why first, in a line of its own.
        {{{"WAYLAND_DISPLAY", "nobody-here"}},
         {"DISPLAY", "SDL_VIDEODRIVER"},
         ": no Wayland compositor answers at WAYLAND_DISPLAY=nobody-here"},
        {{{"WAYLAND_DISPLAY", "nobody-here"}},
         {"DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"},
         ": no Wayland compositor answers at WAYLAND_DISPLAY=nobody-here"},
        {{{"SDL_VIDEODRIVER", "wayland"}},
         {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"},
         ": no Wayland compositor answers"},
        // Every display the environment names is tried, and each named in the line.
        {{{"DISPLAY", ":65000"}, {"WAYLAND_DISPLAY", "nobody-here"}},
         {"SDL_VIDEODRIVER"},
         ": no X server answers at DISPLAY=:65000, and no Wayland compositor answers at "
         "WAYLAND_DISPLAY=nobody-here"},
    };
    for (const Case& c : cases) {
        Child intro({STARSCROLL_BINARY}, c.env, c.unset);
        const auto outcome = intro.wait();
        ASSERT_TRUE(outcome) << "it hung";
        EXPECT_EQ(outcome->status, 1);
        EXPECT_EQ(outcome->out, "");
        // One line; how to record instead, and other ways if the build has them.
        const std::string& err = outcome->err;
        EXPECT_EQ(err.rfind(std::string("starscroll: no display found") + c.why +
                                "; record the intro instead with --record ",
                            0),
                  0u)
            << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
}

// A compositor without a seat (weston's headless backend has no input device): SDL before 2.30
// crashes while it starts there, so the program says so in its one line instead.
TEST(WindowProgramWithoutSeat, SaysSoInOneLine) {
    const Weston compositor(Weston::Output::headless);
    if (!compositor.ok()) {
        GTEST_SKIP() << compositor.problem();
    }
    SDL_version version{};
    SDL_GetVersion(&version);
    Child intro({STARSCROLL_BINARY, "--frames", "70"}, compositor.env(),
                {"DISPLAY", "SDL_VIDEODRIVER"});
    const auto outcome = intro.wait();
    ASSERT_TRUE(outcome) << "it hung";
    if (SDL_VERSIONNUM(version.major, version.minor, version.patch) >= SDL_VERSIONNUM(2, 30, 0)) {
        EXPECT_EQ(outcome->status, 0) << outcome->err;
        return;
    }
    EXPECT_EQ(outcome->status, 1);
    EXPECT_EQ(
        outcome->err.rfind(
            "starscroll: no display found: the Wayland compositor has no keyboard or pointer", 0),
        0u)
        << outcome->err;
    EXPECT_EQ(outcome->err.find('\n'), outcome->err.size() - 1) << outcome->err;
}

// A stale DISPLAY (left in tmux, or by an Xwayland that crashed) beside a running compositor:
// the window opens on the compositor.
TEST(WindowProgramOnWayland, AStaleDisplayDoesNotHideTheCompositor) {
    const Weston compositor;
    if (!compositor.ok()) {
        GTEST_SKIP() << compositor.problem();
    }
    std::map<std::string, std::string> env = compositor.env();
    env["DISPLAY"] = ":65000";
    Child intro({STARSCROLL_BINARY, "--frames", "70"}, env, {"SDL_VIDEODRIVER"});
    const auto outcome = intro.wait();
    ASSERT_TRUE(outcome) << "it hung";
    EXPECT_EQ(outcome->status, 0) << outcome->err;
    EXPECT_EQ(outcome->out, credit);
    EXPECT_EQ(outcome->err, "");
}

// The compositor ending under the window, as an X server killed does: one line, status 1, no
// credit (there is no screen left to hand back).
TEST(WindowProgramOnWayland, TheCompositorGoingAwayEndsInOneLine) {
    auto compositor = std::make_unique<Weston>();
    if (!compositor->ok()) {
        GTEST_SKIP() << compositor->problem();
    }
    Child intro({STARSCROLL_BINARY}, compositor->env(), {"DISPLAY", "SDL_VIDEODRIVER"});
    bool shown = false;
    for (int tries = 0; tries < 200 && !shown; ++tries) {
        const Screen screen = read_screen(compositor->x_display(), Weston::width, Weston::height);
        shown = std::any_of(screen.pixels.begin(), screen.pixels.end(), band_red);
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(shown) << "the compositor never showed the band";
    compositor.reset();
    const auto outcome = intro.wait();
    ASSERT_TRUE(outcome) << "it hung";
    EXPECT_EQ(outcome->status, 1);
    EXPECT_EQ(outcome->out, "");
    EXPECT_EQ(outcome->err,
              "starscroll: the display went away (the Wayland compositor closed the connection)\n");
}
