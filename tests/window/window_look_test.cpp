// SPDX-License-Identifier: GPL-2.0-or-later
// The GPU's path for the CRT look, read back on a virtual X server whose OpenGL is llvmpipe:
// what the shaders draw against the look's own functions, and F6 going from one look to the
// other and back without a byte of the key reaching the intro.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/live/run_live.h"
#include "host/look/crt_model.h"
#include "host/test_hooks.h"
#include "host/window/run_window.h"
#include "host/window/window_display.h"
#include "intro/driver/intro.h"
#include "support/watched_display.h"
#include "support/xvfb.h"

namespace {

// The shaders compute in single precision and keep the glow and each column's light in a row
// in 8-bit textures between their passes: their rounding moves an output level by less than one
// together, and float against double by a fraction more. Two levels of 255 leave room for both,
// and nothing a wrong beam, mask, glow or band would do fits in it.
constexpr int tolerance = 2;

class WindowLook : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<test_support::Xvfb>(
            std::vector<std::string>{"-screen", "0", "1920x1080x24"});
    }
    static void TearDownTestSuite() {
        end_window_video();
        server_.reset();
    }

    void SetUp() override {
        if (!server_->ok()) {
            GTEST_SKIP() << server_->problem();
        }
        end_window_video();
        ::setenv("DISPLAY", server_->display().c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
        ::unsetenv("SDL_RENDER_DRIVER");
        ::setenv("STARSCROLL_TEST_GPU_IN_SOFTWARE", "1", 1);
        read_test_hooks();
        ASSERT_TRUE(window_availability().available()) << SDL_GetError();
        reset_intro();
    }
    void TearDown() override {
        ::unsetenv("STARSCROLL_TEST_GPU_IN_SOFTWARE");
        ::unsetenv("STARSCROLL_TEST_LOOK_BAND_ROWS");
        read_test_hooks();
    }

    static std::unique_ptr<test_support::Xvfb> server_;
};

std::unique_ptr<test_support::Xvfb> WindowLook::server_;

using OnShown = std::function<void(const StoredPicture&, DesktopWindow&)>;

struct WindowRun {
    LiveOutcome outcome;
    std::vector<std::uint8_t> typed;
};

WindowRun run_window(Options options, const OnShown& on_shown) {
    // Each picture shown as it is made, so that the pictures the checks wait for come as
    // counted (smooth motion, the default at Xvfb's 60 Hz, is window_motion_test.cpp's).
    if (!options.motion) {
        options.motion = Motion::exact;
    }
    WindowDisplay window(options);
    test_support::WatchedDisplay watched(
        window, [&](const StoredPicture& picture) { on_shown(picture, window.window()); });
    WindowRun run;
    run.outcome = run_live(options, watched);
    run.typed = watched.typed_bytes();
    return run;
}

void push_key(SDL_Scancode scancode, bool pressed) {
    SDL_Event event{};
    event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
}

int channel_difference(std::uint32_t a, Rgb b) {
    const int dr = std::abs(static_cast<int>((a >> 16) & 0xFF) - b.r);
    const int dg = std::abs(static_cast<int>((a >> 8) & 0xFF) - b.g);
    const int db = std::abs(static_cast<int>(a & 0xFF) - b.b);
    return std::max({dr, dg, db});
}

TEST_F(WindowLook, TheShadersDrawTheModelsLookAtEverySize) {
    struct Case {
        int width, height;
        bool fullscreen;
        Rect target;        // the picture's rectangle, in a 4:3 shape
        int band_rows = 0;  // as on a GPU whose textures have only this many rows, or its own
    };
    const Case cases[] = {
        {960, 720, false, {0, 0, 960, 720}},
        {1920, 1080, true, {240, 0, 1440, 1080}},  // letterboxed left and right
        {1000, 700, false, {33, 0, 933, 700}},
        // Beams and mask in part, in bands of rows, the last one shorter.
        {1200, 900, false, {0, 0, 1200, 900}, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " in bands of " +
                     std::to_string(c.band_rows));
        if (c.band_rows > 0) {
            ::setenv("STARSCROLL_TEST_LOOK_BAND_ROWS", std::to_string(c.band_rows).c_str(), 1);
        } else {
            ::unsetenv("STARSCROLL_TEST_LOOK_BAND_ROWS");
        }
        read_test_hooks();
        reset_intro();
        Options options;
        options.look = Look::crt;
        options.loop_frames = 100;
        options.fullscreen = c.fullscreen;
        if (!c.fullscreen) {
            options.geometry = WindowSize{c.width, c.height};
        }
        Capture shown;
        StoredPicture picture_shown;
        std::string drawn_by;
        const WindowRun run =
            run_window(options, [&](const StoredPicture& picture, DesktopWindow& window) {
                const Layout layout = window.layout();
                if (shown.pixels.empty() && picture.number >= 60 && layout.target == c.target) {
                    shown = window.capture();
                    picture_shown = picture;
                    drawn_by = window.renderer_name();
                }
            });
        ASSERT_EQ(run.outcome.exit_code, 0) << run.outcome.error;
        ASSERT_FALSE(shown.pixels.empty()) << "the window never had the size";
        EXPECT_NE(drawn_by.find("crt shaders"), std::string::npos) << drawn_by;
        ASSERT_EQ(shown.width, c.width);
        ASSERT_EQ(shown.height, c.height);

        auto source = std::make_unique<crt::SourceLight>();
        crt::compute_source_light(picture_shown.pixels, picture_shown.dac, *source);
        const Rect& t = c.target;
        int worst = 0;
        int letterbox_wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const std::uint32_t got = shown.pixels[static_cast<std::size_t>(y * c.width + x)];
                if (x < t.x || x >= t.x + t.w || y < t.y || y >= t.y + t.h) {
                    letterbox_wrong += got != 0xFF000000u;
                    continue;
                }
                const Rgb expected = crt::crt_pixel(*source, t.w, t.h, x - t.x, y - t.y);
                const int difference = channel_difference(got, expected);
                if (difference > tolerance && worst <= tolerance) {
                    ADD_FAILURE() << "picture " << picture_shown.number << " at " << x << ", " << y
                                  << ": " << std::hex << got << " instead of " << int{expected.r}
                                  << " " << int{expected.g} << " " << int{expected.b};
                }
                worst = std::max(worst, difference);
            }
        }
        EXPECT_LE(worst, tolerance);
        EXPECT_EQ(letterbox_wrong, 0) << "the letterbox is black";
    }
}

// On one picture: sharp, crt, and sharp again exactly as before; and F6 typed twice over the
// run switches the look twice and sends the intro nothing.
TEST_F(WindowLook, F6SwitchesTheLookBothWaysAndNeverReachesTheIntro) {
    Options options;
    options.geometry = WindowSize{1000, 750};
    // Room after the last key's picture: a loaded machine may show few pictures a second.
    options.loop_frames = 300;
    Capture sharp;
    Capture crt;
    Capture sharp_again;
    std::string sharp_by;
    std::string crt_by;
    std::vector<Look> looks_after_keys;
    const WindowRun run = run_window(options, [&](const StoredPicture& picture,
                                                  DesktopWindow& window) {
        if (picture.number >= 30 && sharp.pixels.empty()) {
            sharp = window.capture();
            sharp_by = window.renderer_name();
            window.switch_look(&picture);
            crt = window.capture();
            crt_by = window.renderer_name();
            window.switch_look(&picture);
            sharp_again = window.capture();
        } else if (!sharp.pixels.empty() && picture.number >= 50 + 20 * looks_after_keys.size() &&
                   looks_after_keys.size() < 3) {
            // The look before each F6, and after the second.
            looks_after_keys.push_back(window.look());
            if (looks_after_keys.size() < 3) {
                push_key(SDL_SCANCODE_F6, true);
                push_key(SDL_SCANCODE_F6, false);
            }
        }
    });
    ASSERT_EQ(run.outcome.exit_code, 0) << run.outcome.error;
    ASSERT_FALSE(sharp.pixels.empty());
    EXPECT_EQ(sharp_by.find("crt"), std::string::npos) << sharp_by;
    EXPECT_NE(crt_by.find("crt shaders"), std::string::npos) << crt_by;
    EXPECT_EQ(crt.width, sharp.width);
    EXPECT_NE(crt.pixels, sharp.pixels) << "the crt look changes the pixels";
    EXPECT_EQ(sharp_again.width, sharp.width);
    EXPECT_EQ(sharp_again.pixels, sharp.pixels) << "back to sharp, byte for byte";
    EXPECT_EQ(looks_after_keys, (std::vector<Look>{Look::sharp, Look::crt, Look::sharp}));
    const std::uint8_t f6 = 0x40;
    for (const std::uint8_t byte : run.typed) {
        EXPECT_NE(byte & 0x7F, f6) << "F6 reached the keyboard";
    }
}

// A driver whose compiler refuses the shaders (here Mesa told to be OpenGL 2.0 with GLSL 1.10):
// one line on stderr, the window goes on sharp through SDL's renderer, and F6 does not try again.
TEST_F(WindowLook, ShadersThatDoNotCompileLeaveTheWindowSharp) {
    ::setenv("MESA_GL_VERSION_OVERRIDE", "2.0", 1);
    ::setenv("MESA_GLSL_VERSION_OVERRIDE", "110", 1);
    Options options;
    options.look = Look::crt;
    options.geometry = WindowSize{640, 480};
    options.loop_frames = 60;
    std::string drawn_by;
    std::vector<Look> looks;
    testing::internal::CaptureStderr();
    const WindowRun run =
        run_window(options, [&](const StoredPicture& picture, DesktopWindow& window) {
            if (drawn_by.empty()) {
                drawn_by = window.renderer_name();
            }
            if (looks.empty() || (looks.size() == 1 && picture.number >= 30)) {
                looks.push_back(window.look());
                window.switch_look(&picture);
            }
        });
    const std::string said = testing::internal::GetCapturedStderr();
    ::unsetenv("MESA_GL_VERSION_OVERRIDE");
    ::unsetenv("MESA_GLSL_VERSION_OVERRIDE");
    ASSERT_EQ(run.outcome.exit_code, 0) << run.outcome.error;
    EXPECT_EQ(drawn_by.find("crt"), std::string::npos) << drawn_by;
    EXPECT_FALSE(drawn_by.empty());
    EXPECT_EQ(looks, (std::vector<Look>{Look::sharp, Look::sharp}));
    const std::string line = "the crt look cannot be drawn here: ";
    const std::size_t first = said.find(line);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(line, first + 1), std::string::npos) << "told once: " << said;
    EXPECT_NE(said.find(".frag does not "), std::string::npos) << said;
}

}  // namespace
