// SPDX-License-Identifier: GPL-2.0-or-later
// The window's processor path draws only what changed since the last picture: over a whole run,
// fade and resizes included, what the X server shows must be the whole picture scaled afresh,
// with shared memory and without it (as on a remote display).
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/drawing/sharp_scaler.h"
#include "host/live/run_live.h"
#include "host/window/run_window.h"
#include "host/window/window_display.h"
#include "intro/driver/intro.h"
#include "support/watched_display.h"
#include "support/xvfb.h"

namespace {

// The window as a whole redraw of `picture` gives it: black, and the picture scaled into the
// layout's target.
std::vector<std::uint32_t> full_redraw(const StoredPicture& picture, const Layout& layout,
                                       int width, int height) {
    DacColours colours;
    colours.update(picture);
    SharpScaler scaler;
    scaler.set_layout(layout);
    std::vector<std::uint32_t> window(static_cast<std::size_t>(width * height), 0xFF000000u);
    const Rect& t = layout.target;
    scaler.scale(colours, picture.pixels,
                 window.data() + static_cast<std::size_t>(t.y * width + t.x),
                 static_cast<std::size_t>(width) * 4);
    return window;
}

struct Checked {
    int pictures = 0;
    int in_the_fade = 0;
    std::set<std::pair<int, int>> sizes;
};

TEST(WindowDamage, TheWindowShowsWhatAWholeRedrawWouldOverAWholeRun) {
    constexpr std::uint64_t frames = 260;  // then the fade, 64 pictures of new colours
    // The window's size from each of these pictures on.
    const std::pair<std::uint64_t, std::pair<int, int>> resizes[] = {{40, {800, 600}},
                                                                     {100, {1000, 700}},
                                                                     {160, {640, 480}},
                                                                     {220, {960, 720}},
                                                                     {285, {1100, 800}}};
    for (const bool shared_memory : {true, false}) {
        const std::vector<std::string> arguments =
            shared_memory ? std::vector<std::string>{}
                          : std::vector<std::string>{"-extension", "MIT-SHM"};
        test_support::Xvfb server(arguments);
        if (!server.ok()) {
            GTEST_SKIP() << server.problem();
        }
        ::setenv("DISPLAY", server.display().c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ASSERT_TRUE(window_availability().available()) << SDL_GetError();
        reset_intro();
        Options options;
        options.loop_frames = frames;
        Checked checked;
        std::string renderer;
        {
            WindowDisplay window(options);
            renderer = window.renderer_name();
            std::size_t next_resize = 0;
            test_support::WatchedDisplay watched(window, [&](const StoredPicture& picture) {
                DesktopWindow& display = window.window();
                if (next_resize < std::size(resizes) &&
                    picture.number >= resizes[next_resize].first) {
                    const auto [width, height] = resizes[next_resize++].second;
                    SDL_SetWindowSize(display.sdl_window(), width, height);
                }
                const Layout layout = display.layout();
                const Capture shown = display.capture();
                int width = 0;
                int height = 0;
                SDL_GetWindowSizeInPixels(display.sdl_window(), &width, &height);
                if (shown.width != width || shown.height != height) {
                    return;  // the window is between two sizes
                }
                const std::vector<std::uint32_t> expected =
                    full_redraw(picture, layout, width, height);
                int wrong = 0;
                for (std::size_t i = 0; i < expected.size(); ++i) {
                    const auto row = static_cast<std::size_t>(width);
                    if (shown.pixels[i] != expected[i] && wrong++ < 3) {
                        ADD_FAILURE()
                            << "picture " << picture.number << " at " << width << " x " << height
                            << ", pixel " << i % row << ", " << i / row << ": " << std::hex
                            << shown.pixels[i] << " instead of " << expected[i];
                    }
                }
                ++checked.pictures;
                checked.in_the_fade += picture.number > frames;
                checked.sizes.insert({width, height});
            });
            const LiveOutcome outcome = run_live(options, watched);
            EXPECT_EQ(outcome.exit_code, 0) << outcome.error;
        }
        SDL_Quit();
        const char* expected_path =
            shared_memory ? "processor, X shared memory" : "processor, SDL's window surface";
        EXPECT_EQ(renderer, expected_path);
        // Each picture checked takes a while (a read-back and a whole redraw), so on a slow or
        // loaded machine many are dropped; a few of the fade's new colours are enough.
        EXPECT_GE(checked.pictures, 20) << renderer;
        EXPECT_GE(checked.in_the_fade, 2) << renderer;
        EXPECT_GE(checked.sizes.size(), 5u) << renderer;
    }
}

}  // namespace
