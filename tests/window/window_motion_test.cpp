// SPDX-License-Identifier: GPL-2.0-or-later
// Smooth motion in the window, on a display of 60 and of 144 Hz given by a scripted refresh
// clock (no virtual X server has a refresh of its own): every refresh shows the definition's
// light of its span, on the processor's path and the GPU's, and the spans follow each other
// with no time lost or counted twice. The choice between the two and F7.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "drawing/span_definition.h"
#include "host/live/run_live.h"
#include "host/test_hooks.h"
#include "host/window/run_window.h"
#include "host/window/window_display.h"
#include "intro/driver/intro.h"
#include "platform/emulated/vga_timing.h"
#include "support/watched_display.h"
#include "support/xvfb.h"

namespace {

class WindowMotion : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = std::make_unique<test_support::Xvfb>(); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (!server_->ok()) {
            GTEST_SKIP() << server_->problem();
        }
        ::setenv("DISPLAY", server_->display().c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
        ASSERT_TRUE(window_availability().available()) << SDL_GetError();
        reset_intro();
    }
    void TearDown() override {
        SDL_Quit();
        ::unsetenv("STARSCROLL_TEST_REFRESH_HZ");
        ::unsetenv("STARSCROLL_TEST_GPU_IN_SOFTWARE");
        read_test_hooks();
    }
    static void use_display(double hz, bool gpu) {
        ::setenv("STARSCROLL_TEST_REFRESH_HZ", std::to_string(hz).c_str(), 1);
        if (gpu) {
            ::setenv("STARSCROLL_TEST_GPU_IN_SOFTWARE", "1", 1);
        } else {
            ::unsetenv("STARSCROLL_TEST_GPU_IN_SOFTWARE");
        }
        read_test_hooks();
    }

    static std::unique_ptr<test_support::Xvfb> server_;
};

std::unique_ptr<test_support::Xvfb> WindowMotion::server_;

struct Checked {
    int refreshes = 0;
    int blended = 0;  // refreshes that mixed two pictures or more
    int skipped = 0;  // refreshes the loaded machine had no time for
};

TEST_F(WindowMotion, EachRefreshShowsTheDefinitionsLightOfItsSpan) {
    struct Case {
        double hz;
        bool gpu;
    };
    const Case cases[] = {{60, false}, {144, false}, {60, true}};
    for (const Case& c : cases) {
        use_display(c.hz, c.gpu);
        Options options;
        options.loop_frames = 140;
        // Whole multiples both ways, where the GPU's two-step scaling is the processor's.
        options.aspect = PixelAspect::square;
        options.geometry = WindowSize{960, 600};
        const std::string name = std::to_string(c.hz) + " Hz" + (c.gpu ? ", the GPU's path" : "");
        Checked checked;
        {
            WindowDisplay window(options);
            ASSERT_EQ(window.window().motion(), Motion::smooth) << name;
            const double length = retrace_hz / c.hz;  // of a refresh, in retrace periods
            std::optional<motion::Span> before;
            test_support::WatchedDisplay watched(window, {}, [&] {
                DesktopWindow& display = window.window();
                const SpanPictures& span = display.shown_span();
                const motion::Span time = display.shown_span_time();
                double periods = 0;
                for (std::size_t at = 0; at < span.count; ++at) {
                    periods += span.periods[at];
                }
                // A refresh long, to the clock's nanosecond, and all of it some picture's.
                EXPECT_NEAR(time.end - time.begin, length, 1e-6) << name;
                if (time.begin >= 1) {  // the intro's clock from its first picture on
                    EXPECT_NEAR(periods, time.end - time.begin, 1e-9)
                        << name << ", span " << time.begin;
                }
                if (before) {
                    // Each span takes up where the last one ended, or whole refreshes later.
                    const double refreshes = (time.begin - before->end) / length;
                    EXPECT_NEAR(refreshes, std::round(refreshes), 1e-3) << name;
                    EXPECT_GE(std::round(refreshes), 0) << name;
                    checked.skipped += static_cast<int>(std::round(refreshes));
                }
                before = time;
                const Layout layout = display.layout();
                const Capture shown = display.capture();
                const std::vector<std::uint32_t> expected =
                    drawing_checks::span_window(span, layout, shown.width, shown.height);
                ASSERT_EQ(shown.pixels.size(), expected.size()) << name;
                int wrong = 0;
                for (std::size_t i = 0; i < expected.size(); ++i) {
                    if (shown.pixels[i] != expected[i] && wrong++ < 3) {
                        ADD_FAILURE()
                            << name << ", span " << time.begin << ", pixel " << i << ": "
                            << std::hex << shown.pixels[i] << " instead of " << expected[i];
                    }
                }
                ++checked.refreshes;
                checked.blended += span.count > 1;
            });
            const LiveOutcome outcome = run_live(options, watched);
            EXPECT_EQ(outcome.exit_code, 0) << outcome.error;
            EXPECT_EQ(watched.pictures_shown(), 0U) << name << ": no picture shown on its own";
        }
        SDL_Quit();
        // A read-back a refresh makes many of them late on a loaded machine; enough are seen.
        EXPECT_GE(checked.refreshes, 30) << name;
        EXPECT_GE(checked.blended, 10) << name;
        std::cout << name << ": " << checked.refreshes << " refreshes checked, " << checked.blended
                  << " of them blended, " << checked.skipped << " skipped\n";
    }
}

TEST_F(WindowMotion, SmoothWhereTheRateMissesTheRetracesAndF7SwitchesIt) {
    struct Case {
        double hz;
        std::optional<Motion> asked;
        Motion chosen;
    };
    const Case cases[] = {
        {60, std::nullopt, Motion::smooth},
        {2 * retrace_hz, std::nullopt, Motion::exact},  // each picture two whole refreshes
        {144, Motion::exact, Motion::exact},
    };
    for (const Case& c : cases) {
        use_display(c.hz, false);
        Options options;
        options.motion = c.asked;
        WindowDisplay window(options);
        DesktopWindow& display = window.window();
        EXPECT_EQ(display.motion(), c.chosen) << c.hz;
        EXPECT_EQ(display.next_refresh().has_value(), c.chosen == Motion::smooth) << c.hz;
        display.switch_motion();
        EXPECT_NE(display.motion(), c.chosen) << c.hz;
        const char* said = c.chosen == Motion::smooth ? "exact motion" : "smooth motion";
        EXPECT_NE(display.shown_title().find(said), std::string::npos) << display.shown_title();
        window.hand_back();
        SDL_Quit();
    }
}

}  // namespace
