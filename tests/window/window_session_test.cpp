// SPDX-License-Identifier: GPL-2.0-or-later
// The window itself under a virtual X server: what it shows, read back from the renderer and
// held against the recorder's pictures, and the keys and close requests that end it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/drawing/sharp_scaler.h"
#include "host/live/run_live.h"
#include "host/window/idle_pointer.h"
#include "host/window/run_window.h"
#include "host/window/window_display.h"
#include "host/window/x11.h"
#include "intro/driver/intro.h"
#include "support/png_reader.h"
#include "support/reference_recording.h"
#include "support/watched_display.h"
#include "support/weston.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;

namespace {

using test_support::DecodedPng;
using test_support::reference_file;
using test_support::reference_picture;
using test_support::Weston;
using test_support::Xvfb;

// Called with every picture the window showed, right after it was presented, on the main thread.
using OnShown = std::function<void(const StoredPicture&, DesktopWindow&)>;

struct Session {
    LiveOutcome outcome;
    std::vector<std::uint8_t> typed;  // every byte that went to the keyboard
};

Session run_session(Options options, const OnShown& on_shown = {}) {
    // Each picture shown is held against the recorder's: exact motion, also on weston, whose
    // output has a rate (smooth motion is tests/window/window_motion_test.cpp's).
    if (!options.motion) {
        options.motion = Motion::exact;
    }
    // A run of the program opens one window in its life: each run here starts SDL's video
    // afresh too (SDL's Wayland driver with libdecor cannot open a second one after the first).
    end_window_video();
    EXPECT_TRUE(window_availability().available()) << SDL_GetError();
    WindowDisplay window(options);
    test_support::WatchedDisplay watched(window, [&](const StoredPicture& picture) {
        if (on_shown) {
            on_shown(picture, window.window());
        }
    });
    Session session;
    session.outcome = run_live(options, watched);
    session.typed = watched.typed_bytes();
    return session;
}

void push_key(SDL_Scancode scancode, bool pressed, Uint16 modifiers = KMOD_NONE) {
    SDL_Event event{};
    event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
}

void push_motion(DesktopWindow& display, int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(display.sdl_window());
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = 1;
    SDL_PushEvent(&event);
}

void push_close(DesktopWindow& display) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(display.sdl_window());
    SDL_PushEvent(&event);
}

enum class Desktop { x11, wayland };

// Each test runs on an X server and on a Wayland compositor, each started once for all of them.
class WindowSession : public testing::TestWithParam<Desktop> {
  protected:
    static void TearDownTestSuite() {
        end_window_video();
        x_server_.reset();
        compositor_.reset();
    }

    void SetUp() override {
        end_window_video();  // the desktop may be another one than the last test's
        if (GetParam() == Desktop::x11) {
            if (!x_server_) {
                x_server_ = std::make_unique<Xvfb>();
            }
            if (!x_server_->ok()) {
                GTEST_SKIP() << x_server_->problem();
            }
            ::setenv("DISPLAY", x_server_->display().c_str(), 1);
            ::unsetenv("WAYLAND_DISPLAY");
        } else {
            if (!compositor_) {
                compositor_ = std::make_unique<Weston>();
            }
            if (!compositor_->ok()) {
                GTEST_SKIP() << compositor_->problem();
            }
            ::unsetenv("DISPLAY");
            for (const auto& [name, value] : compositor_->env()) {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
        }
        ::unsetenv("SDL_VIDEODRIVER");
        // The software renderer reads back exactly what it drew, on any machine.
        ::setenv("SDL_RENDER_DRIVER", "software", 1);
        ASSERT_TRUE(window_availability().available()) << SDL_GetError();
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), GetParam() == Desktop::x11 ? "x11" : "wayland");
        reset_intro();
    }

    bool on_wayland() const { return GetParam() == Desktop::wayland; }

    static std::unique_ptr<Xvfb> x_server_;
    static std::unique_ptr<Weston> compositor_;
};

std::unique_ptr<Xvfb> WindowSession::x_server_;
std::unique_ptr<Weston> WindowSession::compositor_;

using Clock = RetraceClock::Clock;

// How many retraces had begun by `moment`.
std::uint64_t begun_by(const RetraceTimes& times, Clock::time_point moment) {
    return static_cast<std::uint64_t>(
        std::upper_bound(times.begun.begin(), times.begun.end(), moment) - times.begun.begin());
}

// A key or close pushed from the watcher reaches the presenter when the loop next takes its
// events, before it shows another picture: the first retrace to begin after that picture was
// shown acts on it, and none that began before the push did but the newest.
struct Request {
    Clock::time_point pushed{};
    Clock::time_point seen_by{};  // the next picture shown after it, or the run's end

    void push() { pushed = Clock::now(); }
    void shown() {
        if (pushed != Clock::time_point{} && seen_by == Clock::time_point{}) {
            seen_by = Clock::now();
        }
    }
    // The retraces, by number, of which one acted first.
    std::uint64_t acted_from(const RetraceTimes& times) const { return begun_by(times, pushed); }
    std::uint64_t acted_by(const RetraceTimes& times) const {
        return seen_by == Clock::time_point{} ? times.begun.size() : begun_by(times, seen_by) + 1;
    }
};

std::uint32_t argb(const DecodedPng& png, std::size_t column, std::size_t row) {
    const std::size_t index = png.pixels[row * 320 + column];
    return 0xFF000000u | std::uint32_t{png.palette[index * 3]} << 16 |
           std::uint32_t{png.palette[index * 3 + 1]} << 8 | png.palette[index * 3 + 2];
}

struct Shown {
    Capture capture;
    Layout layout;
    std::uint64_t number = 0;
};

// Resizes the window to `width` x `height` and reads back the first picture from 60 on.
Shown show_at_size(Options options, int width, int height) {
    reset_intro();
    options.loop_frames = 100;
    Shown shown;
    const OnShown on_shown = [&](const StoredPicture& picture, DesktopWindow& display) {
        if (picture.number == 1 || shown.number == 0) {
            SDL_SetWindowSize(display.sdl_window(), width, height);
        }
        const Layout layout = display.layout();
        if (shown.number == 0 && picture.number >= 60 && picture.number <= 100 &&
            layout.target.w + 2 * layout.target.x == width) {
            shown.capture = display.capture();
            shown.layout = layout;
            shown.number = picture.number;
        }
    };
    const Session result = run_session(options, on_shown);
    EXPECT_EQ(result.outcome.exit_code, 0) << result.outcome.error;
    return shown;
}

TEST_P(WindowSession, WholeMultiplesShowTheRecordersPicturesExactly) {
    ASSERT_TRUE(fs::exists(reference_file(1))) << "no reference recording";
    struct Case {
        PixelAspect aspect;
        int width, height;
        Rect target;
    };
    const Case cases[] = {
        {PixelAspect::square, 960, 720, {0, 60, 960, 600}},
        {PixelAspect::four_by_three, 1000, 820, {20, 10, 960, 800}},
    };
    for (const Case& c : cases) {
        Options options;
        options.aspect = c.aspect;
        options.integer_scale = IntegerScale::both;
        const Shown shown = show_at_size(options, c.width, c.height);
        ASSERT_NE(shown.number, 0u) << "no picture was shown at " << c.width << " x " << c.height;
        ASSERT_EQ(shown.capture.width, c.width);
        ASSERT_EQ(shown.capture.height, c.height);
        ASSERT_EQ(shown.layout.target, c.target);
        const auto png = reference_picture(shown.number);
        ASSERT_TRUE(png);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const Rect& t = c.target;
                const bool inside = x >= t.x && x < t.x + t.w && y >= t.y && y < t.y + t.h;
                const std::uint32_t expected =
                    inside ? argb(*png, static_cast<std::size_t>((x - t.x) * 320 / t.w),
                                  static_cast<std::size_t>((y - t.y) * 200 / t.h))
                           : 0xFF000000u;
                const std::uint32_t got =
                    shown.capture.pixels[static_cast<std::size_t>(y * c.width + x)];
                if (got != expected && wrong++ < 5) {
                    ADD_FAILURE() << "picture " << shown.number << " at " << x << ", " << y << ": "
                                  << std::hex << got << " instead of " << expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// --geometry is the size the window opens at, before anything resizes it.
TEST_P(WindowSession, GeometryIsTheFirstWindowsSize) {
    Options options;
    options.geometry = WindowSize{1000, 700};
    options.loop_frames = 3;
    int width = 0;
    int height = 0;
    const Session result = run_session(options, [&](const StoredPicture&, DesktopWindow& display) {
        if (width == 0) {
            SDL_GetWindowSize(display.sdl_window(), &width, &height);
        }
    });
    EXPECT_EQ(result.outcome.exit_code, 0) << result.outcome.error;
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 700);
}

// Whole rows in the first window, 960 x 720: an 800 x 600 picture, 4:3, each picture row exactly
// three window rows; along a row, the columns that are plain copies show their picture pixel and
// the others lie between their two neighbours.
TEST_P(WindowSession, WholeRowsKeepFourByThreeWithEvenRows) {
    ASSERT_TRUE(fs::exists(reference_file(1))) << "no reference recording";
    Options options;
    options.integer_scale = IntegerScale::vertical;
    const Shown shown = show_at_size(options, 960, 720);
    ASSERT_NE(shown.number, 0u);
    const Rect target{80, 60, 800, 600};
    ASSERT_EQ(shown.layout.target, target);
    const auto png = reference_picture(shown.number);
    ASSERT_TRUE(png);
    const auto columns = sharp_taps(320, shown.layout.prescale_x, target.w);
    int wrong = 0;
    for (int y = 0; y < 720; ++y) {
        for (int x = 0; x < 960; ++x) {
            const std::uint32_t got = shown.capture.pixels[static_cast<std::size_t>(y * 960 + x)];
            const bool inside = x >= target.x && x < target.x + target.w && y >= target.y &&
                                y < target.y + target.h;
            bool right = got == 0xFF000000u;
            if (inside) {
                const auto row = static_cast<std::size_t>((y - target.y) / 3);
                const SharpScaler::Tap& tap = columns[static_cast<std::size_t>(x - target.x)];
                const std::uint32_t a = argb(*png, tap.first, row);
                const std::uint32_t b = argb(*png, tap.second, row);
                right = true;
                for (const int shift : {0, 8, 16}) {
                    const auto channel = [shift](std::uint32_t c) { return (c >> shift) & 0xFF; };
                    right = right && channel(got) + 1 >= std::min(channel(a), channel(b)) &&
                            channel(got) <= std::max(channel(a), channel(b)) + 1;
                }
                right = right && (tap.weight != 0 || got == a);
            }
            if (!right && wrong++ < 5) {
                ADD_FAILURE() << "picture " << shown.number << " at " << x << ", " << y << ": "
                              << std::hex << got;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// In a 640 x 480 window the 4:3 picture fills it: each pixel is two columns wide and 2.4 rows
// tall. Every shown colour lies between the picture pixels around it, and wherever two picture
// rows meet the blend takes at most one window row, so the rows stay sharp.
TEST_P(WindowSession, SharpScalingBlendsAtMostOneRowBetweenPictureRows) {
    ASSERT_TRUE(fs::exists(reference_file(1))) << "no reference recording";
    const Shown shown = show_at_size(Options{}, 640, 480);
    ASSERT_NE(shown.number, 0u);
    ASSERT_EQ(shown.layout.target, (Rect{0, 0, 640, 480}));
    const auto png = reference_picture(shown.number);
    ASSERT_TRUE(png);
    int exact = 0;
    int blended = 0;
    for (int y = 0; y < 480; ++y) {
        const double source_y = (y + 0.5) * 200.0 / 480.0;
        const auto above = static_cast<std::size_t>(std::max(0.0, source_y - 0.5));
        const auto below = static_cast<std::size_t>(std::min(199.0, source_y + 0.5));
        const auto centre = static_cast<std::size_t>(source_y);
        for (int x = 0; x < 640; ++x) {
            const auto column = static_cast<std::size_t>(x / 2);
            const std::uint32_t got = shown.capture.pixels[static_cast<std::size_t>(y * 640 + x)];
            const std::uint32_t a = argb(*png, column, above);
            const std::uint32_t b = argb(*png, column, below);
            for (const int shift : {0, 8, 16}) {
                const auto channel = [shift](std::uint32_t c) { return (c >> shift) & 0xFF; };
                ASSERT_GE(channel(got) + 1, std::min(channel(a), channel(b))) << x << ", " << y;
                ASSERT_LE(channel(got), std::max(channel(a), channel(b)) + 1) << x << ", " << y;
            }
            if (a != b) {
                (got == argb(*png, column, centre) ? exact : blended) += 1;
            }
        }
    }
    // Plain smoothing from 200 rows would blend nearly every row between two different ones.
    ASSERT_GT(exact + blended, 1000);
    EXPECT_GT(exact, blended);
}

TEST_P(WindowSession, EscEndsTheRunOnlyWhenHeldAtTheSample) {
    std::uint64_t tapped_at = 0;
    std::uint64_t held_at = 0;
    Request held;
    const OnShown on_shown = [&](const StoredPicture& picture, DesktopWindow& display) {
        held.shown();
        if (tapped_at == 0 && picture.number >= 30) {
            tapped_at = picture.number;
            push_key(SDL_SCANCODE_ESCAPE, true);
            push_key(SDL_SCANCODE_ESCAPE, false);
        } else if (held_at == 0 && picture.number >= 60) {
            held_at = picture.number;
            held.push();
            push_key(SDL_SCANCODE_ESCAPE, true);
        } else if (picture.number >= 400) {
            push_close(display);  // Esc did not end it: leave anyway, and fail below
        }
    };
    const Session result = run_session(Options{}, on_shown);
    EXPECT_EQ(result.outcome.exit_code, 0) << result.outcome.error;
    EXPECT_FALSE(result.outcome.stopped);
    const std::uint64_t retraces = result.outcome.retraces.begun.size();
    EXPECT_GE(retraces, held_at + 64);
    EXPECT_GE(retraces, held.acted_from(result.outcome.retraces) + 64);
    EXPECT_LE(retraces, held.acted_by(result.outcome.retraces) + 64)
        << "Esc held from picture " << held_at;
}

TEST_P(WindowSession, ClosingActsAsEscAndASecondCloseEndsAtOnce) {
    for (const int closes : {1, 2}) {
        reset_intro();
        std::uint64_t closed_at = 0;
        Request close;
        const OnShown on_shown = [&](const StoredPicture& picture, DesktopWindow& display) {
            close.shown();
            if (closed_at == 0 && picture.number >= 20) {
                closed_at = picture.number;
                close.push();
                for (int i = 0; i < closes; ++i) {
                    push_close(display);
                }
            }
        };
        const Session result = run_session(Options{}, on_shown);
        const std::uint64_t retraces = result.outcome.retraces.begun.size();
        EXPECT_EQ(result.outcome.error, "");
        if (closes == 1) {
            EXPECT_FALSE(result.outcome.stopped);
            EXPECT_EQ(result.outcome.exit_code, 0);
            EXPECT_GE(retraces, closed_at + 64);
            EXPECT_GE(retraces, close.acted_from(result.outcome.retraces) + 64);
            EXPECT_LE(retraces, close.acted_by(result.outcome.retraces) + 64);
        } else {
            EXPECT_TRUE(result.outcome.stopped);
            EXPECT_LT(retraces, close.acted_from(result.outcome.retraces) + 64)
                << "the fade must not run";
        }
    }
}

TEST_P(WindowSession, AltEnterAndF11ToggleFullscreenAndTheCursor) {
    Options options;
    options.loop_frames = 60;
    bool fullscreen_seen = false;
    bool windowed_again = false;
    int stage = 0;
    const OnShown on_shown = [&](const StoredPicture& picture, DesktopWindow& display) {
        const bool fullscreen = display.fullscreen();
        const bool cursor = SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
        if (stage == 0 && picture.number >= 10) {
            EXPECT_FALSE(fullscreen);
            push_key(SDL_SCANCODE_LALT, true, KMOD_LALT);
            push_key(SDL_SCANCODE_RETURN, true, KMOD_LALT);
            push_key(SDL_SCANCODE_RETURN, false, KMOD_LALT);
            push_key(SDL_SCANCODE_LALT, false);
            ++stage;
        } else if (stage == 1 && picture.number >= 30) {
            fullscreen_seen = fullscreen && !cursor;
            push_key(SDL_SCANCODE_F11, true);
            push_key(SDL_SCANCODE_F11, false);
            ++stage;
        } else if (stage == 2 && picture.number >= 50) {
            windowed_again = !fullscreen && cursor;
            ++stage;
        }
    };
    const Session result = run_session(options, on_shown);
    EXPECT_EQ(result.outcome.exit_code, 0) << result.outcome.error;
    EXPECT_TRUE(fullscreen_seen);
    EXPECT_TRUE(windowed_again);
}

// The pointer resting over the picture goes out of sight after a moment and comes back as soon as
// it moves; resting over the border beside the picture, it stays.
TEST_P(WindowSession, ThePointerHidesOverThePictureWhileItRests) {
    Options options;
    options.integer_scale = IntegerScale::vertical;  // an 800 x 600 picture, 80 columns beside it
    options.loop_frames = 2000;
    const auto shown = [] { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; };
    int stage = 0;
    bool hidden_over_border = false;
    bool shown_after_move = false;
    bool hidden_over_picture = false;
    IdlePointer::Clock::time_point moved{};
    const OnShown on_shown = [&](const StoredPicture& picture, DesktopWindow& display) {
        const auto since = IdlePointer::Clock::now() - moved;
        if (stage == 0 && picture.number >= 5) {
            moved = IdlePointer::Clock::now();
            ++stage;
        } else if (stage == 1) {
            // Over the border, again and again for a while: a real pointer of the desktop's may
            // enter the window while it opens.
            push_motion(display, 20, 300);
            if (since >= IdlePointer::still_for) {
                moved = IdlePointer::Clock::now();
                ++stage;
            }
        } else if (stage == 2 && since >= 2 * IdlePointer::still_for) {
            hidden_over_border = !shown();
            push_motion(display, 480, 360);  // over the picture
            moved = IdlePointer::Clock::now();
            ++stage;
        } else if (stage == 3 && !shown()) {
            hidden_over_picture = since >= IdlePointer::still_for;
            push_motion(display, 481, 360);
            moved = IdlePointer::Clock::now();
            ++stage;
        } else if (stage == 4) {
            shown_after_move = shown();
            ++stage;
            push_close(display);
        }
    };
    const Session result = run_session(options, on_shown);
    EXPECT_EQ(result.outcome.exit_code, 0) << result.outcome.error;
    EXPECT_EQ(stage, 5) << "the pointer never went out of sight over the picture";
    EXPECT_FALSE(hidden_over_border);
    EXPECT_TRUE(hidden_over_picture) << "hidden before it had rested";
    EXPECT_TRUE(shown_after_move);
}

// Ctrl+F5 and PrintScreen save the picture on screen in the user's pictures folder, the title
// says where for a moment, and the window's keys send nothing to the keyboard but Ctrl's own make
// and break.
TEST_P(WindowSession, ScreenshotKeysSaveThePictureOnScreenAndReachNoPort) {
    ASSERT_TRUE(fs::exists(reference_file(1))) << "no reference recording";
    const fs::path home =
        fs::temp_directory_path() / ("starscroll-home-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home / ".config");
    std::ofstream(home / ".config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    const fs::path folder = home / "Bilder/starscroll";  // made by the first screenshot
    const std::string was_home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    std::string title_after_shot;
    Options options;
    options.loop_frames = 90;
    std::vector<std::uint64_t> saved;
    const OnShown on_shown = [&](const StoredPicture& picture, DesktopWindow& display) {
        if (saved.size() == 1 && title_after_shot.empty()) {
            title_after_shot = display.shown_title();
        }
        if (saved.empty() && picture.number >= 30) {
            saved.push_back(picture.number);
            push_key(SDL_SCANCODE_LCTRL, true, KMOD_LCTRL);
            push_key(SDL_SCANCODE_F5, true, KMOD_LCTRL);
            push_key(SDL_SCANCODE_F5, false, KMOD_LCTRL);
            push_key(SDL_SCANCODE_LCTRL, false);
        } else if (saved.size() == 1 && picture.number >= 60) {
            std::ofstream(folder / "starscroll-0002.png") << "taken";
            saved.push_back(picture.number);
            push_key(SDL_SCANCODE_PRINTSCREEN, true);
            push_key(SDL_SCANCODE_PRINTSCREEN, false);
            push_key(SDL_SCANCODE_F11, true);
            push_key(SDL_SCANCODE_F11, false);
            push_key(SDL_SCANCODE_F11, true);
            push_key(SDL_SCANCODE_F11, false);
        }
    };
    const Session result = run_session(options, on_shown);
    ::setenv("HOME", was_home.c_str(), 1);
    EXPECT_EQ(result.outcome.exit_code, 0) << result.outcome.error;
    EXPECT_EQ(result.typed, (std::vector<std::uint8_t>{0x1D, 0x9D}));
    EXPECT_EQ(title_after_shot,
              "starscroll \u2014 saved as ~/Bilder/starscroll/starscroll-0001.png");

    ASSERT_EQ(saved.size(), 2u);
    const char* names[][2] = {{"starscroll-0001.png", "starscroll-0001-4x3.png"},
                              {"starscroll-0003.png", "starscroll-0003-4x3.png"}};
    for (std::size_t shot = 0; shot < 2; ++shot) {
        const auto expected = reference_picture(saved[shot]);
        const auto picture = test_support::read_png(folder / names[shot][0]);
        const auto large = test_support::read_png(folder / names[shot][1]);
        ASSERT_TRUE(expected && picture && large) << names[shot][0];
        EXPECT_EQ(picture->pixels, expected->pixels) << "picture " << saved[shot];
        EXPECT_EQ(picture->palette, expected->palette);
        EXPECT_EQ(picture->pixels_per_unit_x, 6u);
        EXPECT_EQ(picture->pixels_per_unit_y, 5u);
        ASSERT_EQ(large->width, 1600u);
        ASSERT_EQ(large->height, 1200u);
        EXPECT_EQ(large->palette, expected->palette);
        EXPECT_EQ(large->pixels_per_unit_x, 0u) << "square pixels need no pHYs";
        int wrong = 0;
        for (std::size_t y = 0; y < 1200; ++y) {
            for (std::size_t x = 0; x < 1600; ++x) {
                wrong += large->pixels[y * 1600 + x] != expected->pixels[y / 6 * 320 + x / 5];
            }
        }
        EXPECT_EQ(wrong, 0) << names[shot][1];
    }
    EXPECT_FALSE(fs::exists(folder / "starscroll-0002-4x3.png")) << "a taken name is skipped whole";
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const auto permissions = fs::status(folder / "starscroll-0001.png").permissions();
    EXPECT_EQ(static_cast<unsigned>(permissions & fs::perms::all), 0666u & ~mask)
        << "an ordinary file, as the umask says";
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
        ++files;
    }
    EXPECT_EQ(files, 5u) << "no temporary file is left";
    fs::remove_all(home);
}

// Pause holds the intro at its next retrace until a key is pressed; then the retraces go on at
// their own pace from then, with no burst to make up for the time paused.
TEST_P(WindowSession, PauseStopsThePicturesUntilAKeyAndTheClockStartsAfresh) {
    Options options;
    options.loop_frames = 80;
    std::uint64_t paused_at = 0;
    std::thread resume;
    bool title_paused = false;
    Request pause;
    Clock::time_point space_pushed{};
    const OnShown on_shown = [&](const StoredPicture& picture, DesktopWindow& display) {
        pause.shown();
        if (paused_at == 0 && picture.number >= 30) {
            paused_at = picture.number;
            pause.push();
            push_key(SDL_SCANCODE_PAUSE, true);
            push_key(SDL_SCANCODE_PAUSE, false);
            push_key(SDL_SCANCODE_PAUSE, false);  // a release alone does not go on
            resume = std::thread([window = display.sdl_window(), &title_paused, &space_pushed] {
                std::this_thread::sleep_for(std::chrono::milliseconds(700));
                title_paused = std::string(SDL_GetWindowTitle(window)) != "starscroll";
                space_pushed = Clock::now();
                push_key(SDL_SCANCODE_SPACE, true);
                push_key(SDL_SCANCODE_SPACE, false);
            });
        }
    };
    const Session result = run_session(options, on_shown);
    resume.join();
    EXPECT_EQ(result.outcome.exit_code, 0) << result.outcome.error;
    EXPECT_TRUE(title_paused);
    // Space ends the pause and reaches the port, as after the BIOS's pause loop; Pause never.
    EXPECT_EQ(result.typed, (std::vector<std::uint8_t>{0x39, 0xB9}));

    const auto& begun = result.outcome.retraces.begun;
    ASSERT_EQ(begun.size(), 80u + 64u);
    // From the moment the loop had taken the Pause (a picture shown after it, or else the Space)
    // to the Space, at most the retrace that had already passed its pause went on.
    const Clock::time_point held_from =
        pause.seen_by == Clock::time_point{} ? space_pushed : std::min(pause.seen_by, space_pushed);
    EXPECT_LE(begun_by(result.outcome.retraces, space_pushed) -
                  begun_by(result.outcome.retraces, held_from),
              1u)
        << "paused at picture " << paused_at;
    // The retrace the Space let go began after it; twenty retraces from there take twenty
    // periods (14.27 ms), not a burst to make up for the time paused.
    const std::uint64_t resumed = begun_by(result.outcome.retraces, space_pushed);
    ASSERT_LT(resumed + 20, begun.size());
    EXPECT_GE(begun[resumed + 20] - begun[resumed], std::chrono::milliseconds(270));
}

// Fullscreen fills the display, the picture in its middle at 4:3. On X11 this is the window made
// as large as the display by SDL itself, since this Xvfb has no window manager to act on the
// request, and the picture must not keep the old window's size; on Wayland the compositor does it.
TEST_P(WindowSession, FullscreenFillsTheDisplay) {
    ASSERT_TRUE(fs::exists(reference_file(1))) << "no reference recording";
    SDL_Rect bounds{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0) << SDL_GetError();
    for (const bool from_option : {true, false}) {
        reset_intro();
        Options options;
        options.loop_frames = 100;
        options.fullscreen = from_option;
        Shown shown;
        int x = -1;
        int y = -1;
        bool toggled = false;
        const OnShown on_shown = [&](const StoredPicture& picture, DesktopWindow& display) {
            if (!from_option && !toggled && picture.number >= 5) {
                toggled = true;
                push_key(SDL_SCANCODE_F11, true);
                push_key(SDL_SCANCODE_F11, false);
            }
            if (shown.number == 0 && picture.number >= 60) {
                shown.capture = display.capture();
                shown.layout = display.layout();
                shown.number = picture.number;
                SDL_GetWindowPosition(display.sdl_window(), &x, &y);
            }
        };
        const Session result = run_session(options, on_shown);
        EXPECT_EQ(result.outcome.exit_code, 0) << result.outcome.error;
        ASSERT_NE(shown.number, 0u);
        EXPECT_EQ(x, bounds.x);
        EXPECT_EQ(y, bounds.y);
        ASSERT_EQ(shown.capture.width, bounds.w) << (from_option ? "--fullscreen" : "F11");
        ASSERT_EQ(shown.capture.height, bounds.h);
        // 1280 x 1024 holds a 4:3 picture 1280 x 960, 32 rows of black above and below.
        EXPECT_EQ(shown.layout.target,
                  (Rect{0, (bounds.h - bounds.w * 3 / 4) / 2, bounds.w, bounds.w * 3 / 4}));
    }
}

// What only an X server is asked: whether it draws for a GPU at all (DRI or NV-GLX), and whether a
// window manager looks after the window. This Xvfb has neither.
TEST_P(WindowSession, TheXServerIsAskedForItsGpuAndWindowManager) {
    if (on_wayland()) {
        GTEST_SKIP() << "no X server to ask: a Wayland client's GL finds its GPU itself, and a "
                        "compositor always looks after the window";
    }
    WindowDisplay display{Options{}};
    EXPECT_TRUE(x_server_without_gpu(display.window().sdl_window()));
    EXPECT_FALSE(has_window_manager(display.window().sdl_window()));
    display.hand_back();
}

INSTANTIATE_TEST_SUITE_P(On, WindowSession, testing::Values(Desktop::x11, Desktop::wayland),
                         [](const testing::TestParamInfo<Desktop>& desktop) {
                             return desktop.param == Desktop::x11 ? "X11" : "Wayland";
                         });

}  // namespace
