// SPDX-License-Identifier: GPL-2.0-or-later
// The processor's drawing into a window's pixels, held in memory: the CRT look's model colours
// in the picture's rectangle and black around it; drawing only what changed gives what a whole
// redraw gives; switching the look redraws all of the window.
#include "host/drawing/processor_drawing.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "drawing/span_definition.h"
#include "drawing/whole_window.h"
#include "platform/emulated/vga_timing.h"
#include "support/intro_run.h"
#include "support/memory_pixels.h"

namespace {

using namespace drawing_checks;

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

// The band among the stars, and the fade's first pictures.
const std::map<std::uint64_t, StoredPicture>& intro_pictures() {
    static const auto run =
        test_support::run_intro_keeping([](std::uint64_t n) { return n >= 300 && n <= 420; }, 400);
    return run.pictures;
}

TEST(ProcessorDrawing, DrawsTheModelsColoursInThePicturesRectangle) {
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
TEST(ProcessorDrawing, DrawingOnlyTheChangesGivesAWholeRedraw) {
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

// Smooth motion: refreshes at 60 and 144 Hz through the loop into the fade, then a picture
// (exact motion again) and spans once more. After each, the pixels are the definition's colours
// scaled whole, and in the loop only a part of the window was drawn.
TEST(ProcessorDrawing, SpansDrawnByTheirChangesGiveTheDefinitionsColours) {
    const Size size = window_sizes[0];
    const Layout layout = layout_of(size);
    const auto all = static_cast<std::size_t>(size.width * size.height);
    for (const double hz : {60.0, 144.0}) {
        const auto memory = memory_drawing(size, Look::sharp);
        PictureHistory history;
        std::uint64_t added = 299;
        int drawn_in_part = 0;
        const double length = retrace_hz / hz;
        for (int refresh = 0;; ++refresh) {
            const motion::Span span{360.5 + refresh * length, 360.5 + (refresh + 1) * length};
            if (span.end > 419) {
                break;
            }
            while (added < static_cast<std::uint64_t>(span.end) + 1) {
                history.add(intro_pictures().at(++added));
            }
            const SpanPictures pictures = span_pictures(history, span);
            if (refresh == 12) {
                memory->drawing->draw(*pictures.pictures[0], layout);  // F7 and back
            }
            memory->drawing->draw_span(pictures, layout);
            std::size_t sent = 0;
            for (const Rect& area : memory->sent) {
                sent += static_cast<std::size_t>(area.w * area.h);
            }
            drawn_in_part += sent < all / 4;
            const std::vector<std::uint32_t> expected =
                span_window(pictures, layout, size.width, size.height);
            ASSERT_EQ(memory->drawing->capture(layout).pixels, expected)
                << hz << " Hz, the span from " << span.begin;
        }
        EXPECT_GE(drawn_in_part, 20) << hz << " Hz";
    }
}

TEST(ProcessorDrawing, SwitchingTheLookRedrawsAllOfTheWindow) {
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

}  // namespace
