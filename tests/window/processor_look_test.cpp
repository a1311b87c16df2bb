// SPDX-License-Identifier: GPL-2.0-or-later
// The window's processor path with the CRT look: the model's colours in the picture's rectangle
// and black around it, in the drawing's own pixels and on a real X server; drawing only what
// changed gives what a whole redraw gives; switching the look redraws all of the window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/live/run_live.h"
#include "host/look/crt_model.h"
#include "host/look/crt_scaler.h"
#include "host/window/processor_drawing.h"
#include "host/window/run_window.h"
#include "host/window/sharp_scaler.h"
#include "host/window/window_display.h"
#include "support/intro_run.h"
#include "support/memory_pixels.h"
#include "support/watched_display.h"
#include "support/x_screen.h"
#include "support/xvfb.h"

namespace {

// The CrtScaler's tolerance against the model (its float tables beside the model's doubles),
// which the window's path adds nothing to.
constexpr int tolerance = 2;

struct Size {
    int width;
    int height;
};
// The picture filling the window, letterboxed left and right (1440 x 1080 in 1920 x 1080), and
// a size of no round scale, letterboxed above and below.
constexpr Size window_sizes[] = {{960, 720}, {1920, 1080}, {1000, 700}};

Layout layout_of(Size size) {
    return layout_for(size.width, size.height, PixelAspect::four_by_three, IntegerScale::off);
}

struct Drawing {
    std::vector<Rect> sent;
    std::unique_ptr<ProcessorDrawing> drawing;
};

std::unique_ptr<Drawing> memory_drawing(Size size, Look look) {
    auto made = std::make_unique<Drawing>();
    made->drawing = std::make_unique<ProcessorDrawing>(
        std::make_unique<test_support::MemoryPixels>(size.width, size.height, made->sent), look);
    return made;
}

// The window a whole redraw of `picture` gives: black, and the picture scaled with `look` into
// the layout's target.
std::vector<std::uint32_t> whole_window(const StoredPicture& picture, Look look, Size size) {
    const Layout layout = layout_of(size);
    const Rect& t = layout.target;
    std::vector<std::uint32_t> window(static_cast<std::size_t>(size.width * size.height),
                                      0xFF000000U);
    std::uint32_t* corner = window.data() + static_cast<std::size_t>(t.y * size.width + t.x);
    const auto pitch = static_cast<std::size_t>(size.width) * 4;
    if (look == Look::crt) {
        CrtScaler scaler;
        scaler.set_size(t.w, t.h);
        scaler.scale(picture.pixels, picture.dac, corner, pitch);
    } else {
        DacColours colours;
        colours.update(picture);
        SharpScaler scaler;
        scaler.set_layout(layout);
        scaler.scale(colours, picture.pixels, corner, pitch);
    }
    return window;
}

// How far what a window of `size` shows is from the model: the largest difference of a
// channel in the picture's rectangle (every fourth row, every column), and the pixels around
// it that are not black.
struct Agreement {
    int worst = 0;
    int lit_letterbox = 0;
};

template <typename Shown>
Agreement against_model(const StoredPicture& picture, Size size, const Shown& shown) {
    auto source = std::make_unique<crt::SourceLight>();
    crt::compute_source_light(picture.pixels, picture.dac, *source);
    const Rect t = layout_of(size).target;
    Agreement agreement;
    for (int y = 0; y < size.height; ++y) {
        const bool in_rows = y >= t.y && y < t.y + t.h;
        for (int x = 0; x < size.width; ++x) {
            const std::uint32_t colour = shown(x, y) & 0xFFFFFFU;
            if (!in_rows || x < t.x || x >= t.x + t.w) {
                agreement.lit_letterbox += colour != 0;
                continue;
            }
            if ((y - t.y) % 4 != 0) {
                continue;
            }
            const Rgb want = crt::crt_pixel(*source, t.w, t.h, x - t.x, y - t.y);
            agreement.worst =
                std::max({agreement.worst, std::abs(int{want.r} - static_cast<int>(colour >> 16)),
                          std::abs(int{want.g} - static_cast<int>(colour >> 8 & 255)),
                          std::abs(int{want.b} - static_cast<int>(colour & 255))});
        }
    }
    return agreement;
}

// The band among the stars, and the fade's first pictures.
const std::map<std::uint64_t, StoredPicture>& intro_pictures() {
    static const auto run =
        test_support::run_intro_keeping([](std::uint64_t n) { return n >= 300 && n <= 420; }, 400);
    return run.pictures;
}

TEST(ProcessorLook, DrawsTheModelsColoursInThePicturesRectangle) {
    const StoredPicture& picture = intro_pictures().at(330);
    for (const Size size : window_sizes) {
        const auto memory = memory_drawing(size, Look::crt);
        memory->drawing->draw(picture, layout_of(size));
        const Capture shown = memory->drawing->capture(layout_of(size));
        const Agreement agreement = against_model(picture, size, [&](int x, int y) {
            return shown.pixels[static_cast<std::size_t>(y * size.width + x)];
        });
        EXPECT_LE(agreement.worst, tolerance) << size.width << " x " << size.height;
        EXPECT_EQ(agreement.lit_letterbox, 0) << size.width << " x " << size.height;
    }
}

// Pictures after pictures, stars and band moving, then the fade's new colours: after each the
// pixels are the whole redraw's, and until the fade only a small part of them was drawn.
TEST(ProcessorLook, DrawingOnlyTheChangesGivesAWholeRedraw) {
    for (const Size size : {window_sizes[1], window_sizes[2]}) {
        const auto memory = memory_drawing(size, Look::crt);
        const Layout layout = layout_of(size);
        int drawn_in_part = 0;
        for (const auto& [number, picture] : intro_pictures()) {
            if (number % 3 != 0 && number < 395) {
                continue;  // every third picture is enough before the fade, but all around it
            }
            memory->drawing->draw(picture, layout);
            std::size_t sent = 0;
            for (const Rect& area : memory->sent) {
                sent += static_cast<std::size_t>(area.w * area.h);
            }
            const auto all = static_cast<std::size_t>(size.width * size.height);
            drawn_in_part += sent < all / 4;
            const Capture shown = memory->drawing->capture(layout);
            const std::vector<std::uint32_t> expected = whole_window(picture, Look::crt, size);
            const auto row = static_cast<std::size_t>(size.width);
            int wrong = 0;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                if (shown.pixels[i] != expected[i] && wrong++ < 3) {
                    ADD_FAILURE() << "picture " << number << " at " << size.width << " x "
                                  << size.height << ", pixel " << i % row << ", " << i / row << ": "
                                  << std::hex << shown.pixels[i] << " instead of " << expected[i];
                }
            }
            ASSERT_EQ(wrong, 0);
        }
        // The pictures of the loop were drawn by their changes; the fade's, whole.
        EXPECT_GE(drawn_in_part, 30) << size.width << " x " << size.height;
    }
}

TEST(ProcessorLook, SwitchingTheLookRedrawsAllOfTheWindow) {
    const StoredPicture& picture = intro_pictures().at(330);
    const Size size = window_sizes[1];
    const Layout layout = layout_of(size);
    const Rect whole{0, 0, size.width, size.height};
    const auto memory = memory_drawing(size, Look::sharp);
    memory->drawing->draw(picture, layout);
    ASSERT_EQ(memory->drawing->capture(layout).pixels, whole_window(picture, Look::sharp, size));

    // The same picture again: nothing changed in it, but the look did.
    ASSERT_TRUE(memory->drawing->set_look(Look::crt));
    memory->drawing->draw(picture, layout);
    EXPECT_EQ(memory->sent, std::vector<Rect>{whole});
    EXPECT_EQ(memory->drawing->capture(layout).pixels, whole_window(picture, Look::crt, size));
    // The look it has already: nothing to draw.
    ASSERT_TRUE(memory->drawing->set_look(Look::crt));
    memory->drawing->draw(picture, layout);
    EXPECT_EQ(memory->sent, std::vector<Rect>{});

    // Back to sharp between two pictures: the window, uncovered, shows it at once.
    ASSERT_TRUE(memory->drawing->set_look(Look::sharp));
    memory->drawing->redraw(layout);
    EXPECT_EQ(memory->sent, std::vector<Rect>{whole});
    EXPECT_EQ(memory->drawing->capture(layout).pixels, whole_window(picture, Look::sharp, size));
}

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
