// SPDX-License-Identifier: GPL-2.0-or-later
// Letterboxing, pixel shape and the whole-number prescale.
#include "host/drawing/geometry.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Geometry, ChosenRectangles) {
    struct Case {
        int width, height;
        PixelAspect aspect;
        IntegerScale integer_scale;
        Layout expected;
    };
    const auto four_by_three = PixelAspect::four_by_three;
    const auto square = PixelAspect::square;
    const auto off = IntegerScale::off;
    const auto vertical = IntegerScale::vertical;
    const auto both = IntegerScale::both;
    const Case cases[] = {
        // 4:3 fills the window exactly; rows are prescaled to the next multiple above.
        {640, 480, four_by_three, off, {2, 3, {0, 0, 640, 480}}},
        {960, 720, four_by_three, off, {3, 4, {0, 0, 960, 720}}},
        // A wide window: pillarboxed.
        {1920, 1080, four_by_three, off, {5, 6, {240, 0, 1440, 1080}}},
        // A tall window: letterboxed.
        {800, 1000, four_by_three, off, {3, 3, {0, 200, 800, 600}}},
        // Square pixels at an exact multiple: nothing left to smooth.
        {640, 400, square, off, {2, 2, {0, 0, 640, 400}}},
        {960, 720, square, off, {3, 3, {0, 60, 960, 600}}},
        // Whole rows: each picture row three window rows high, the columns 4:3's 800 wide (a
        // fourth multiple, 800 rows, would not fit), sharply shrunk from 960.
        {960, 720, four_by_three, vertical, {3, 3, {80, 60, 800, 600}}},
        {1280, 1024, four_by_three, vertical, {4, 4, {106, 112, 1067, 800}}},
        {1920, 1080, four_by_three, vertical, {5, 5, {293, 40, 1333, 1000}}},
        // Square pixels: whole rows are whole columns too.
        {640, 480, square, vertical, {2, 2, {0, 40, 640, 400}}},
        // Smaller than one multiple: one row each, still 4:3, centred and cropped.
        {300, 150, four_by_three, vertical, {1, 1, {16, -25, 267, 200}}},
        // Whole multiples both ways: 3 columns by 4 rows is the 5:6 pixel nearest in whole
        // numbers.
        {1000, 820, four_by_three, both, {3, 4, {20, 10, 960, 800}}},
        {1600, 1200, four_by_three, both, {5, 6, {0, 0, 1600, 1200}}},
        {1000, 820, square, both, {3, 3, {20, 110, 960, 600}}},
        // Smaller than the picture: one to one, centred and cropped.
        {200, 100, square, both, {1, 1, {-60, -50, 320, 200}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout_for(c.width, c.height, c.aspect, c.integer_scale), c.expected)
            << c.width << " x " << c.height;
    }
    EXPECT_FALSE(layout_for(640, 400, square, off).smooth());
    EXPECT_TRUE(layout_for(640, 480, four_by_three, off).smooth());
}

// In every window the picture keeps its shape, fits, sits in the middle, and the smooth step
// shrinks the prescaled picture by less than half, so no picture pixel loses its sharp core.
TEST(Geometry, EveryWindowSizeKeepsShapeAndSharpness) {
    for (int width = 320; width <= 2600; width += 37) {
        for (int height = 200; height <= 1700; height += 29) {
            for (const PixelAspect aspect : {PixelAspect::four_by_three, PixelAspect::square}) {
                const Layout layout = layout_for(width, height, aspect, IntegerScale::off);
                const Rect& r = layout.target;
                ASSERT_LE(r.w, width);
                ASSERT_LE(r.h, height);
                ASSERT_TRUE(r.w == width || r.h == height) << width << " x " << height;
                ASSERT_LE(std::abs(2 * r.x + r.w - width), 1);
                ASSERT_LE(std::abs(2 * r.y + r.h - height), 1);
                const double shape = aspect == PixelAspect::square ? 1.6 : 4.0 / 3.0;
                ASSERT_NEAR(static_cast<double>(r.w) / r.h, shape, 1.5 / r.h);
                ASSERT_GE(layout.prescale_x * 320, r.w);
                ASSERT_LT((layout.prescale_x - 1) * 320, r.w);
                ASSERT_GE(layout.prescale_y * 200, r.h);
                ASSERT_LT((layout.prescale_y - 1) * 200, r.h);
            }
        }
    }
}

// With whole rows the picture keeps its shape too, every picture row is the same number of
// window rows, and no larger multiple would have fitted.
TEST(Geometry, WholeRowsKeepTheShapeInEveryWindow) {
    for (int width = 320; width <= 2600; width += 37) {
        for (int height = 200; height <= 1700; height += 29) {
            for (const PixelAspect aspect : {PixelAspect::four_by_three, PixelAspect::square}) {
                const Layout layout = layout_for(width, height, aspect, IntegerScale::vertical);
                const Rect& r = layout.target;
                const double shape = aspect == PixelAspect::square ? 1.6 : 4.0 / 3.0;
                ASSERT_EQ(r.h, layout.prescale_y * 200) << width << " x " << height;
                ASSERT_NEAR(static_cast<double>(r.w) / r.h, shape, 0.5 / r.h);
                ASSERT_TRUE(r.w <= width && r.h <= height) << width << " x " << height;
                const int more = r.h + 200;
                ASSERT_TRUE(more > height || more * shape > width + 0.5)
                    << width << " x " << height;
                ASSERT_GE(layout.prescale_x * 320, r.w);
                ASSERT_LT((layout.prescale_x - 1) * 320, r.w);
            }
        }
    }
}

TEST(Geometry, FirstWindowLeavesRoomOnTheDesktop) {
    EXPECT_EQ(initial_window_multiple(1920, 1040), 3);  // 960 x 720 beside a panel
    EXPECT_EQ(initial_window_multiple(2560, 1400), 5);
    EXPECT_EQ(initial_window_multiple(3840, 2120), 7);
    EXPECT_EQ(initial_window_multiple(1280, 1024), 3);
    EXPECT_EQ(initial_window_multiple(640, 480), 1);  // never smaller than 320 x 240
    EXPECT_EQ(initial_window_multiple(100, 100), 1);
}

}  // namespace
