// SPDX-License-Identifier: GPL-2.0-or-later
// Smooth motion in the window, on a display of 60 and of 144 Hz given by a scripted refresh
// clock (no virtual X server has a refresh of its own): every refresh shows the definition's
// light of its span, on the processor's path and the GPU's, and the spans follow each other
// with no time lost or counted twice. The choice between the two and F7.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "drawing/span_definition.h"
#include "host/live/run_live.h"
#include "host/look/crt_model.h"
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
    int blended = 0;       // refreshes that mixed two pictures or more
    int skipped = 0;       // refreshes the loaded machine had no time for
    bool follows = false;  // the display's own refreshes, at the last one
    int odd_lengths = 0;   // spans not one refresh long
};

TEST_F(WindowMotion, EachRefreshShowsTheDefinitionsLightOfItsSpan) {
    struct Case {
        double hz;
        bool gpu;
        bool follows;  // Xvfb's Present refreshes 60 times a second, on the processor's path
    };
    const Case cases[] = {{60, false, true}, {144, false, false}, {60, true, false}};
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
                // A refresh long, but for the first and the one where the grid takes the server's
                // refreshes' phase; and all of it some picture's.
                checked.odd_lengths += std::abs(time.end - time.begin - length) > 1e-6;
                if (time.begin >= 1) {  // the intro's clock from its first picture on
                    EXPECT_NEAR(periods, time.end - time.begin, 1e-9)
                        << name << ", span " << time.begin;
                }
                if (before) {
                    // Each span takes up where the last one ended, or whole refreshes later.
                    const double refreshes = (time.begin - before->end) / length;
                    if (refreshes < 0.5) {
                        EXPECT_EQ(time.begin, before->end) << name << ": end to end";
                    }
                    EXPECT_GE(refreshes, 0) << name;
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
                checked.follows = display.follows_display_refreshes();
            });
            const LiveOutcome outcome = run_live(options, watched);
            EXPECT_EQ(outcome.exit_code, 0) << outcome.error;
            EXPECT_EQ(watched.pictures_shown(), 0U) << name << ": no picture shown on its own";
            EXPECT_EQ(checked.follows, c.follows) << name;
        }
        SDL_Quit();
        // Each check (a read-back and the definition worked out whole) takes long enough that
        // most refreshes after it are skipped, many under ASan or on a loaded machine: a few
        // dozen are checked on a quiet one, a handful under ASan on two loaded cores.
        EXPECT_GE(checked.refreshes, 3) << name;
        EXPECT_GE(checked.blended, 1) << name;
        // Following the server's refreshes, the grid takes their phase again whenever a loaded
        // machine delays the completions; each such step gives one span of another length.
        EXPECT_LE(checked.odd_lengths, c.follows ? 3 + checked.refreshes / 20 : 1) << name;
        std::cout << name << ": " << checked.refreshes << " refreshes checked, " << checked.blended
                  << " of them blended, " << checked.skipped << " skipped\n";
    }
}

// The crt look on the GPU over a span's light: within the 2 levels of 255 the shaders are held
// to against the look's own functions, here of the definition's blended light.
TEST_F(WindowMotion, TheCrtLookIsDrawnOverTheSpansLight) {
    use_display(60, true);
    Options options;
    options.look = Look::crt;
    options.loop_frames = 100;
    options.geometry = WindowSize{1200, 900};  // beams and mask in part
    Capture shown;
    std::unique_ptr<motion::SpanLight> light;
    std::string drawn_by;
    {
        WindowDisplay window(options);
        test_support::WatchedDisplay watched(window, {}, [&] {
            DesktopWindow& display = window.window();
            const SpanPictures& span = display.shown_span();
            const bool blended = span.count == 2 && span.periods[0] > 0.3 && span.periods[1] > 0.3;
            if (light || display.shown_span_time().begin < 60 || !blended) {
                return;
            }
            shown = display.capture();
            drawn_by = display.renderer_name();
            std::vector<Picture> views;
            for (std::size_t at = 0; at < span.count; ++at) {
                views.push_back(span.pictures[at]->view());
            }
            light = std::make_unique<motion::SpanLight>();
            motion::blend_span_light(views, std::span(span.periods.data(), span.count), *light);
        });
        const LiveOutcome outcome = run_live(options, watched);
        ASSERT_EQ(outcome.exit_code, 0) << outcome.error;
    }
    ASSERT_TRUE(light) << "no refresh blended two pictures";
    EXPECT_NE(drawn_by.find("crt shaders"), std::string::npos) << drawn_by;
    ASSERT_EQ(shown.width, 1200);
    ASSERT_EQ(shown.height, 900);
    auto source = std::make_unique<crt::SourceLight>();
    crt::compute_source_light(*light, *source);
    int worst = 0;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const std::uint32_t got = shown.pixels[static_cast<std::size_t>(y * shown.width + x)];
            const Rgb expected = crt::crt_pixel(*source, shown.width, shown.height, x, y);
            const int difference =
                std::max({std::abs(static_cast<int>((got >> 16) & 0xFF) - expected.r),
                          std::abs(static_cast<int>((got >> 8) & 0xFF) - expected.g),
                          std::abs(static_cast<int>(got & 0xFF) - expected.b)});
            if (difference > 2 && worst <= 2) {
                ADD_FAILURE() << x << ", " << y << ": " << std::hex << got << " instead of "
                              << int{expected.r} << " " << int{expected.g} << " "
                              << int{expected.b};
            }
            worst = std::max(worst, difference);
        }
    }
    EXPECT_LE(worst, 2);
    std::cout << "the crt look over a span: at most " << worst << " levels from the model\n";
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
