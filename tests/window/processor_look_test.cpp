// SPDX-License-Identifier: GPL-2.0-or-later
// The window's processor path with the CRT look on a real X server: the model's colours in the
// picture's rectangle and black around it, and over a whole run what a whole redraw gives (the
// drawing itself is tested in memory in tests/drawing).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "drawing/whole_window.h"
#include "host/live/run_live.h"
#include "host/window/run_window.h"
#include "host/window/window_display.h"
#include "support/watched_display.h"
#include "support/x_screen.h"
#include "support/xvfb.h"

namespace {

using namespace drawing_checks;

// A screen that the largest window fills.
test_support::Xvfb screen_of_1920_by_1080() {
    return test_support::Xvfb({"-screen", "0", "1920x1080x24"});
}

bool start_window_on(const test_support::Xvfb& server) {
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    return window_availability().available();
}

// The window on the X server, with the CRT look, at each size: what the server's screen shows
// where the window is, read by a client of its own.
TEST(ProcessorLook, TheXServerShowsTheModelsColours) {
    test_support::Xvfb server = screen_of_1920_by_1080();
    if (!server.ok()) {
        GTEST_SKIP() << server.problem();
    }
    ASSERT_TRUE(start_window_on(server)) << SDL_GetError();
    for (const Size size : window_sizes) {
        Options options;
        options.loop_frames = 60;
        options.look = Look::crt;
        options.geometry = WindowSize{size.width, size.height};
        std::optional<StoredPicture> picture;
        test_support::Screen screen;
        int left = 0;
        int top = 0;
        std::string renderer;
        {
            WindowDisplay window(options);
            renderer = window.renderer_name();
            test_support::WatchedDisplay watched(window, [&](const StoredPicture& shown) {
                DesktopWindow& display = window.window();
                int width = 0;
                int height = 0;
                SDL_GetWindowSizeInPixels(display.sdl_window(), &width, &height);
                if (picture || shown.number < 30 || width != size.width || height != size.height) {
                    return;
                }
                display.capture();  // everything sent is on the server now
                SDL_GetWindowPosition(display.sdl_window(), &left, &top);
                screen = test_support::read_screen(server.display(), 1920, 1080);
                picture = shown;
            });
            const LiveOutcome outcome = run_live(options, watched);
            EXPECT_EQ(outcome.exit_code, 0) << outcome.error;
        }
        EXPECT_EQ(renderer, "processor, X shared memory");
        ASSERT_TRUE(picture) << "no picture at " << size.width << " x " << size.height;
        ASSERT_EQ(screen.width, 1920);
        const Agreement agreement = against_model(
            *picture, size, [&](int x, int y) { return screen.at(left + x, top + y); });
        EXPECT_LE(agreement.worst, tolerance) << size.width << " x " << size.height;
        EXPECT_EQ(agreement.lit_letterbox, 0) << size.width << " x " << size.height;
    }
    end_window_video();
}

// A whole run in the window, resized on the way and faded at the end: each picture checked, the
// server shows the whole redraw's pixels.
TEST(ProcessorLook, TheXServerShowsWhatAWholeRedrawWouldOverAWholeRun) {
    test_support::Xvfb server = screen_of_1920_by_1080();
    if (!server.ok()) {
        GTEST_SKIP() << server.problem();
    }
    ASSERT_TRUE(start_window_on(server)) << SDL_GetError();
    // Long stretches at each size, of which only a few pictures are checked, so that even a
    // slow machine has checked some at every size and is free again when the fade begins.
    constexpr std::uint64_t frames = 300;
    constexpr int checks_a_size = 3;
    const std::pair<std::uint64_t, Size> resizes[] = {{100, window_sizes[2]},
                                                      {200, window_sizes[1]}};
    Options options;
    options.loop_frames = frames;
    options.look = Look::crt;
    options.motion = Motion::exact;  // each picture shown as it is made, the fade's among them
    options.geometry = WindowSize{window_sizes[0].width, window_sizes[0].height};
    int checked = 0;
    int in_the_fade = 0;
    int checked_at_this_size = 0;
    std::set<std::pair<int, int>> sizes;
    {
        WindowDisplay window(options);
        std::size_t next_resize = 0;
        test_support::WatchedDisplay watched(window, [&](const StoredPicture& picture) {
            DesktopWindow& display = window.window();
            if (next_resize < std::size(resizes) && picture.number >= resizes[next_resize].first) {
                const Size size = resizes[next_resize++].second;
                checked_at_this_size = 0;
                SDL_SetWindowSize(display.sdl_window(), size.width, size.height);
                // All of it on the screen, where the server can read it back.
                SDL_SetWindowPosition(display.sdl_window(), SDL_WINDOWPOS_CENTERED,
                                      SDL_WINDOWPOS_CENTERED);
            }
            const bool fading = picture.number > frames;
            if (!fading && checked_at_this_size >= checks_a_size) {
                return;
            }
            const Capture shown = display.capture();
            int width = 0;
            int height = 0;
            SDL_GetWindowSizeInPixels(display.sdl_window(), &width, &height);
            if (shown.width != width || shown.height != height) {
                return;  // the window is between two sizes
            }
            const std::vector<std::uint32_t> expected =
                whole_window(picture, Look::crt, {width, height});
            int wrong = 0;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                if (shown.pixels[i] != expected[i] && wrong++ < 3) {
                    ADD_FAILURE() << "picture " << picture.number << " at " << width << " x "
                                  << height << ", pixel " << i % static_cast<std::size_t>(width)
                                  << ", " << i / static_cast<std::size_t>(width) << ": " << std::hex
                                  << shown.pixels[i] << " instead of " << expected[i];
                }
            }
            ++checked;
            ++checked_at_this_size;
            in_the_fade += fading ? 1 : 0;
            sizes.insert({width, height});
        });
        const LiveOutcome outcome = run_live(options, watched);
        EXPECT_EQ(outcome.exit_code, 0) << outcome.error;
    }
    end_window_video();
    // A slow or loaded machine drops many pictures while one is checked; a few are enough (the
    // fade's pictures are checked one by one in memory above).
    EXPECT_GE(checked, 4);
    EXPECT_GE(in_the_fade, 1);
    EXPECT_EQ(sizes.size(), 3U);
}

}  // namespace
