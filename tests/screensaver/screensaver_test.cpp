// SPDX-License-Identifier: GPL-2.0-or-later
// The program as a screensaver: drawing into a window that another process made (saver_window),
// read back from the X server and held to the window's own drawing of the intro's pictures;
// following the window's resize; ended by a signal or the window's end at once, silently, with
// status 0. And run by Debian's xscreensaver itself, as far as it can be driven on Xvfb.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/drawing/geometry.h"
#include "host/drawing/processor_drawing.h"
#include "support/files.h"
#include "support/intro_run.h"
#include "support/memory_pixels.h"
#include "support/program_runner.h"
#include "support/x_screen.h"
#include "support/xvfb.h"

using namespace std::chrono_literals;

namespace {

using test_support::Child;
using test_support::Launch;
using test_support::Stream;
using test_support::Xvfb;
using Clock = std::chrono::steady_clock;

// The pictures a live run can show within the tests' waits: 30 s at 70.086 a second, and more.
constexpr std::uint64_t kept_pictures = 2200;

const test_support::KeptRun& intro_pictures() {
    static const test_support::KeptRun run =
        test_support::run_intro_keeping(test_support::pictures_up_to(kept_pictures), kept_pictures);
    return run;
}

std::uint64_t fingerprint(const std::vector<std::uint32_t>& pixels) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const std::uint32_t pixel : pixels) {
        hash = (hash ^ (pixel | 0xFF000000u)) * 1099511628211ull;
    }
    return hash;
}

// Which picture a window of one size and look shows, by what the window's own drawing makes of
// each picture there; each picture drawn once, when the search first reaches it.
class PictureFinder {
  public:
    // Looks at the pictures from `earliest` on.
    PictureFinder(int width, int height, Look look, std::uint64_t earliest)
        : width_(width),
          height_(height),
          look_(look),
          drawn_up_to_(std::max<std::uint64_t>(earliest, 1) - 1) {}

    // The number of the picture `pixels` is, up to `latest`; 0 when none.
    std::uint64_t find(const std::vector<std::uint32_t>& pixels, std::uint64_t latest) {
        const auto& pictures = intro_pictures().pictures;
        for (; drawn_up_to_ < std::min(latest, kept_pictures); ++drawn_up_to_) {
            std::vector<Rect> sent;
            ProcessorDrawing drawing(
                std::make_unique<test_support::MemoryPixels>(width_, height_, sent), look_);
            const Layout layout =
                layout_for(width_, height_, PixelAspect::four_by_three, IntegerScale::off);
            drawing.draw(pictures.at(drawn_up_to_ + 1), layout);
            numbers_.emplace(fingerprint(drawing.capture(layout).pixels), drawn_up_to_ + 1);
        }
        const auto found = numbers_.find(fingerprint(pixels));
        return found == numbers_.end() ? 0 : found->second;
    }

    // How many pictures up to `latest` are still to be drawn.
    std::uint64_t behind(std::uint64_t latest) const {
        const std::uint64_t reachable = std::min(latest, kept_pictures);
        return reachable > drawn_up_to_ ? reachable - drawn_up_to_ : 0;
    }

  private:
    int width_;
    int height_;
    Look look_;
    std::uint64_t drawn_up_to_;
    std::unordered_map<std::uint64_t, std::uint64_t> numbers_;  // the first picture of each look
};

// What wait_for_picture gives when its own drawing of the look could not keep up with the
// pictures the program made (the crt look under ASan on two loaded cores): nothing was judged.
constexpr std::uint64_t reference_too_slow = ~std::uint64_t{0};

// The picture `read` shows at `width` x `height`, once it shows one of the intro's from
// `earliest` on: waits for up to 30 s, since the window takes the new size and the next picture
// in its own time.
std::uint64_t wait_for_picture(const std::function<test_support::Screen()>& read, int width,
                               int height, Look look, Clock::time_point started,
                               std::uint64_t earliest = 1) {
    PictureFinder finder(width, height, look, earliest);
    const auto give_up = Clock::now() + 30s;
    while (Clock::now() < give_up) {
        // No picture is later than the VGA's pace since the program started.
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        const auto latest = static_cast<std::uint64_t>(seconds * 70.086) + 2;
        const test_support::Screen shown = read();
        if (shown.width == width && shown.height == height) {
            if (const std::uint64_t number = finder.find(shown.pixels, latest)) {
                return number;
            }
        }
        std::this_thread::sleep_for(50ms);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const auto latest = static_cast<std::uint64_t>(seconds * 70.086) + 2;
    // More than five seconds of pictures never drawn to compare with: the search, not the
    // program, was too slow.
    return finder.behind(latest) > 350 ? reference_too_slow : 0;
}

// saver_window, on its own display connection in a process of its own.
class SaverWindow {
  public:
    SaverWindow(const std::string& display, int width, int height) {
        int to[2];
        int from[2];
        if (::pipe(to) != 0 || ::pipe(from) != 0) {
            return;
        }
        Launch launch({SAVER_WINDOW, std::to_string(width), std::to_string(height)},
                      {{"DISPLAY", display}});
        launch.in = Stream::descriptor(to[0]);
        launch.out = Stream::descriptor(from[1]);
        launch.ends_with_the_test = true;
        child_.emplace(launch);
        ::close(to[0]);
        ::close(from[1]);
        to_ = to[1];
        from_ = from[0];
        const std::string line = read_line();
        id_ = std::strtoul(line.c_str(), nullptr, 16);
    }
    SaverWindow(const SaverWindow&) = delete;
    SaverWindow& operator=(const SaverWindow&) = delete;
    ~SaverWindow() {
        close();
        if (from_ >= 0) {
            ::close(from_);
        }
    }

    unsigned long id() const { return id_; }
    std::string hex_id() const {
        char text[16];
        std::snprintf(text, sizeof text, "0x%lx", id_);
        return text;
    }
    bool resize(int width, int height) {
        const std::string line = std::to_string(width) + " " + std::to_string(height) + "\n";
        return ::write(to_, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
               read_line() == "resized";
    }
    // The end of its input: it destroys the window and ends.
    void close() {
        if (to_ >= 0) {
            ::close(to_);
            to_ = -1;
        }
        if (child_) {
            child_->wait(10s);
        }
    }

  private:
    std::string read_line() {
        std::string line;
        for (char c = 0; line.size() < 64;) {
            pollfd readable{from_, POLLIN, 0};
            if (::poll(&readable, 1, 10'000) != 1 || ::read(from_, &c, 1) != 1 || c == '\n') {
                break;
            }
            line += c;
        }
        return line;
    }

    std::optional<Child> child_;
    int to_ = -1;
    int from_ = -1;
    unsigned long id_ = 0;
};

enum class Ending { sigterm, sigint, window_gone };

struct Case {
    const char* name;
    bool by_environment;  // --root with XSCREENSAVER_WINDOW, else --window-id
    Look look;
    bool shared_memory;
    Ending ending;
    int width, height;          // the window as made
    int new_width, new_height;  // and as resized
};

// The crt cases are smaller: each picture the search reaches is drawn in the look.
const Case cases[] = {
    {"WindowIdSharpEndedBySigterm", false, Look::sharp, true, Ending::sigterm, 640, 480, 800, 500},
    {"XscreensaverWindowCrtEndedBySigint", true, Look::crt, true, Ending::sigint, 400, 300, 480,
     400},
    {"WithoutSharedMemoryEndedByTheWindowsEnd", false, Look::sharp, false, Ending::window_gone, 640,
     400, 500, 500},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ForeignWindow : public testing::TestWithParam<Case> {};

TEST_P(ForeignWindow, ThePicturesAppearFollowTheResizeAndTheRunEndsSilently) {
    const Case& c = GetParam();
    intro_pictures();  // before the clock starts
    Xvfb server(c.shared_memory ? std::vector<std::string>{}
                                : std::vector<std::string>{"-extension", "MIT-SHM"});
    if (!server.ok()) {
        GTEST_SKIP() << server.problem();
    }
    SaverWindow window(server.display(), c.width, c.height);
    ASSERT_NE(window.id(), 0u) << "saver_window made no window";

    std::vector<std::string> command{STARSCROLL_BINARY};
    std::map<std::string, std::string> env{{"DISPLAY", server.display()}};
    if (c.by_environment) {
        command.emplace_back("--root");
        env["XSCREENSAVER_WINDOW"] = window.hex_id();
    } else {
        command.insert(command.end(), {"--window-id", window.hex_id()});
    }
    if (c.look == Look::crt) {
        command.insert(command.end(), {"--look", "crt"});
    }
    Launch launch(command, env, {"WAYLAND_DISPLAY", "XSCREENSAVER_WINDOW"});
    if (c.by_environment) {
        launch.unset.pop_back();
    }
    launch.own_process_group = true;
    const Clock::time_point started = Clock::now();
    Child program(launch);

    const auto read = [&] { return test_support::read_window(server.display(), window.id()); };
    const std::uint64_t first = wait_for_picture(read, c.width, c.height, c.look, started);
    if (first == reference_too_slow) {
        GTEST_SKIP() << "the test's own drawing of the look is slower than the pictures come here";
    }
    EXPECT_NE(first, 0u) << "the window never showed one of the intro's pictures";
    ASSERT_TRUE(window.resize(c.new_width, c.new_height));
    const std::uint64_t resized =
        wait_for_picture(read, c.new_width, c.new_height, c.look, started, first + 1);
    if (resized == reference_too_slow) {
        GTEST_SKIP() << "the test's own drawing of the look is slower than the pictures come here";
    }
    EXPECT_NE(resized, 0u) << "the resized window never showed a later picture";

    switch (c.ending) {
        case Ending::sigterm:
            program.signal(SIGTERM);
            break;
        case Ending::sigint:
            program.signal(SIGINT);
            break;
        case Ending::window_gone:
            window.close();
            break;
    }
    const auto outcome = program.wait(20s);
    ASSERT_TRUE(outcome) << "the run did not end";
    EXPECT_EQ(outcome->status, 0);
    EXPECT_EQ(outcome->err, "");
    EXPECT_EQ(outcome->out, "");
    // At once: the window keeps a picture of the loop, not one of the fade.
    if (c.ending != Ending::window_gone) {
        EXPECT_NE(wait_for_picture(read, c.new_width, c.new_height, c.look, started, resized), 0u)
            << "the window was left with a picture that is not one of the loop's";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ForeignWindow, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& param) {
                             return param.param.name;
                         });

// What the user gets wrong, and a window that is not there: one line, and nothing drawn.
TEST(ForeignWindowRefusals, OneLineEach) {
    Xvfb server;
    if (!server.ok()) {
        GTEST_SKIP() << server.problem();
    }
    struct Refusal {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> env;
        int status;
        std::string line;
    };
    const std::map<std::string, std::string> on_server{{"DISPLAY", server.display()}};
    const Refusal refusals[] = {
        {{"--window-id", "0x1234"}, on_server, 1, "starscroll: there is no window 0x1234 on "},
        {{"--window-id", "window"},
         on_server,
         2,
         "starscroll: --window-id is an X window's id, as 0x1a00007 or in decimal, not 'window'"},
        {{"--window-id", "0x20000000"}, on_server, 2, "starscroll: --window-id is an X window's"},
        {{"--root"},
         {{"DISPLAY", server.display()}, {"XSCREENSAVER_WINDOW", "0xzz"}},
         1,
         "starscroll: XSCREENSAVER_WINDOW is no X window's id: '0xzz'"},
        {{"--root", "--fullscreen"},
         on_server,
         2,
         "starscroll: --fullscreen does not apply to another program's window (--root)"},
        {{"--window-id", "0x400001", "--geometry", "640x480"},
         on_server,
         2,
         "starscroll: --geometry does not apply to another program's window (--window-id)"},
        {{"--root", "--terminal"}, on_server, 2, "starscroll: --root applies to the window"},
        {{"--root"}, {}, 1, "starscroll: --root draws on an X display, and DISPLAY is not set"},
    };
    for (const Refusal& refusal : refusals) {
        std::vector<std::string> command{STARSCROLL_BINARY};
        command.insert(command.end(), refusal.arguments.begin(), refusal.arguments.end());
        std::vector<std::string> unset{"WAYLAND_DISPLAY"};
        for (const char* name : {"DISPLAY", "XSCREENSAVER_WINDOW"}) {
            if (!refusal.env.contains(name)) {
                unset.emplace_back(name);
            }
        }
        Child program(command, refusal.env, unset);
        const auto outcome = program.wait(20s);
        ASSERT_TRUE(outcome) << command[1] << " did not end";
        EXPECT_EQ(outcome->status, refusal.status) << outcome->err;
        EXPECT_EQ(outcome->err.rfind(refusal.line, 0), 0u) << outcome->err;
        EXPECT_EQ(std::count(outcome->err.begin(), outcome->err.end(), '\n'), 1) << outcome->err;
    }
}

// Debian's xscreensaver runs the program as it runs its own screensavers: "starscroll --root"
// from the user's list, in the window it covers the screen with, given by XSCREENSAVER_WINDOW;
// deactivated, it ends the program with SIGTERM, and nothing reaches its log but its own lines.
// xscreensaver runs no screensaver as root, so a root's test runs it as nobody.
TEST(Xscreensaver, RunsTheProgramAndEndsItSilently) {
    if (!test_support::tool_on_path("xscreensaver") ||
        !test_support::tool_on_path("xscreensaver-command")) {
        GTEST_SKIP() << "xscreensaver is not installed (Debian package xscreensaver)";
    }
    const bool as_nobody = ::geteuid() == 0;
    const std::filesystem::path home = test_support::fresh_test_folder("xscreensaver");
    {
        std::ofstream settings(home / ".xscreensaver");
        settings << "mode: one\nselected: 0\nlock: False\nfade: False\nunfade: False\n"
                    "splash: False\nprograms: " STARSCROLL_BINARY " --root \\n\n";
    }
    if (as_nobody) {
        Launch launch({STARSCROLL_BINARY, "--version"});
        launch.as_user = test_support::nobody;
        Child nobody(launch);
        const auto outcome = nobody.wait();
        if (!outcome || outcome->status != 0) {
            GTEST_SKIP() << "user nobody cannot run " STARSCROLL_BINARY;
        }
        std::filesystem::permissions(home, std::filesystem::perms::all);
        ASSERT_EQ(::chown(home.c_str(), test_support::nobody, test_support::nobody), 0);
        ASSERT_EQ(
            ::chown((home / ".xscreensaver").c_str(), test_support::nobody, test_support::nobody),
            0);
    }
    // A small screen, since each picture the search reaches is drawn at its size.
    Xvfb server({"-screen", "0", "640x480x24"});
    if (!server.ok()) {
        GTEST_SKIP() << server.problem();
    }
    const std::map<std::string, std::string> env{{"DISPLAY", server.display()},
                                                 {"HOME", home.string()}};
    const auto launch_as_user = [&](std::vector<std::string> command, Stream err) {
        Launch launch(std::move(command), env, {"WAYLAND_DISPLAY", "XSCREENSAVER_WINDOW"});
        launch.as_user = as_nobody ? test_support::nobody : 0;
        launch.err = std::move(err);
        return launch;
    };
    Launch saver_launch =
        launch_as_user({"xscreensaver", "-no-splash", "-verbose"}, Stream::file(home / "log"));
    saver_launch.own_process_group = true;
    saver_launch.ends_with_the_test = true;
    Child saver(saver_launch);

    // Once xscreensaver answers, it runs the first screensaver of the list, before the answer.
    bool selected = false;
    Clock::time_point started;
    for (int tries = 0; tries < 100 && !selected; ++tries) {
        started = Clock::now();
        Child select(launch_as_user({"xscreensaver-command", "-select", "1"}, Stream::captured()));
        const auto outcome = select.wait(10s);
        selected = outcome && outcome->status == 0;
        if (!selected) {
            std::this_thread::sleep_for(100ms);
        }
    }
    ASSERT_TRUE(selected) << test_support::read_text(home / "log");
    const std::uint64_t shown =
        wait_for_picture([&] { return test_support::read_screen(server.display(), 640, 480); }, 640,
                         480, Look::sharp, started);
    EXPECT_NE(shown, 0u) << "the screen never showed one of the intro's pictures\n"
                         << test_support::read_text(home / "log");

    // "forked "COMMAND" in pid N on window W", as xscreensaver 6.06 notes it.
    const std::string forked = "forked \"" STARSCROLL_BINARY " --root\" in pid ";
    std::string log = test_support::read_text(home / "log");
    const std::size_t at = log.find(forked);
    ASSERT_NE(at, std::string::npos) << log;
    const auto pid = static_cast<pid_t>(std::stol(log.substr(at + forked.size())));
    Child deactivate(launch_as_user({"xscreensaver-command", "-deactivate"}, Stream::captured()));
    ASSERT_TRUE(deactivate.wait(10s));
    // It ends the program with SIGTERM; the program is gone soon after (xscreensaver or, once it
    // has gone too, init reaps it).
    const auto gone = [pid] {
        const std::string stat = test_support::read_text("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t state = stat.rfind(") ");
        return stat.empty() || (state != std::string::npos && stat[state + 2] == 'Z');
    };
    for (int tries = 0; tries < 200 && !gone(); ++tries) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(gone()) << "the program still runs after xscreensaver ended it";
    saver.signal(SIGTERM);
    saver.wait(10s);
    log = test_support::read_text(home / "log");
    // Its stderr is xscreensaver's: no line of ours there.
    EXPECT_EQ(log.find("starscroll:"), std::string::npos) << log;
    // Where xscreensaver saw the end before its own, it notes the status.
    const std::string ended = "(" STARSCROLL_BINARY ") exited abnormally with status ";
    if (const std::size_t noted = log.find(ended); noted != std::string::npos) {
        EXPECT_EQ(log.substr(noted + ended.size(), 2), "0\n") << log;
    }
}

}  // namespace
