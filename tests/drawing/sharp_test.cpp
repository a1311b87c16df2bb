// SPDX-License-Identifier: GPL-2.0-or-later
// The three outputs' sharp against each other: the recorder's square copies are the window's
// sharp rows with each blended seam given to its heavier side, and the same pixels exactly
// where the window's rows are a whole multiple; the page scales with the browser's own.
#include "host/drawing/sharp.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "host/drawing/geometry.h"
#include "host/drawing/sharp_scaler.h"
#include "host/png/png_encoder.h"
#include "host/png/square_pixels.h"
#include "platform/emulated/dac_colours.h"
#include "platform/emulated/display_shape.h"
#include "support/files.h"
#include "support/png_reader.h"

namespace {

// The window's sharp at the recorder's 320N x 240N.
SharpScaler window_at_scale(unsigned scale) {
    const SquarePixels square{scale};
    SharpScaler scaler;
    scaler.set_layout(layout_for(static_cast<int>(square.width()),
                                 static_cast<int>(square.height()), PixelAspect::four_by_three,
                                 IntegerScale::off));
    return scaler;
}

TEST(Sharp, TheRecordersRowsAreTheWindowsWithEachSeamGivenToItsHeavierSide) {
    for (unsigned scale = 1; scale <= 12; ++scale) {
        const SquarePixels square{scale};
        const SharpScaler window = window_at_scale(scale);
        ASSERT_EQ(window.width(), static_cast<int>(square.width()));
        ASSERT_EQ(window.height(), static_cast<int>(square.height()));
        for (unsigned x = 0; x < square.width(); ++x) {
            // The columns are always a whole multiple: the same plain repeat in both.
            const SharpTap column = window.columns()[x];
            ASSERT_EQ(column, (SharpTap{static_cast<std::uint16_t>(x / scale),
                                        static_cast<std::uint16_t>(x / scale), 0}));
            ASSERT_EQ(nearest_source(x, screen_width, square.width()), x / scale);
        }
        int blended = 0;
        for (unsigned y = 0; y < square.height(); ++y) {
            const SharpTap row = window.rows()[y];
            const unsigned recorded = square.source_row(y);
            if (row.weight == 0) {
                EXPECT_EQ(recorded, row.first) << "N = " << scale << ", row " << y;
                continue;
            }
            ++blended;
            // A weight of 128 is a seam's middle to within the taps' rounding: either side.
            if (row.weight < 128) {
                EXPECT_EQ(recorded, row.first) << "N = " << scale << ", row " << y;
            } else if (row.weight > 128) {
                EXPECT_EQ(recorded, row.second) << "N = " << scale << ", row " << y;
            } else {
                EXPECT_TRUE(recorded == row.first || recorded == row.second);
            }
        }
        // A whole multiple of the 200 rows blends nothing; any other blends some seams.
        const bool whole = square.height() % screen_height == 0;
        EXPECT_EQ(blended == 0, whole) << "N = " << scale;
    }
}

// A picture with a colour of its own in every pixel's neighbourhood, so that a row or column
// taken from the wrong picture pixel shows.
StoredPicture varied_picture() {
    StoredPicture picture;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / screen_width * 13);
    }
    for (std::size_t c = 0; c < picture.dac.size(); ++c) {
        picture.dac[c] = static_cast<std::uint8_t>(c * 5 % 64);
    }
    picture.dac_version = 1;
    return picture;
}

TEST(Sharp, AtAWholeMultipleTheRecordedStillIsTheWindowsPicture) {
    const StoredPicture picture = varied_picture();
    DacColours colours;
    colours.update(picture);
    for (const int multiple : {1, 2}) {
        const auto scale = static_cast<unsigned>(pixel_shape.across * multiple);
        const std::optional<test_support::DecodedPng> still =
            test_support::decode_png(encode_png(picture.view(), scale));
        ASSERT_TRUE(still);
        SharpScaler window = window_at_scale(scale);
        const auto width = static_cast<std::size_t>(window.width());
        ASSERT_EQ(still->width, width);
        ASSERT_EQ(still->height, static_cast<std::uint32_t>(window.height()));
        std::vector<std::uint32_t> drawn(width * still->height);
        window.scale(colours, picture.pixels, drawn.data(), width * 4);
        int wrong = 0;
        for (std::size_t i = 0; i < drawn.size() && wrong < 3; ++i) {
            const std::uint8_t* rgb = &still->palette[std::size_t{still->pixels[i]} * 3];
            const std::uint32_t recorded =
                0xFF000000U | std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
            if (recorded != drawn[i]) {
                ++wrong;
                ADD_FAILURE() << "N = " << scale << ", pixel " << i % width << ", " << i / width
                              << ": " << std::hex << recorded << " recorded, " << drawn[i]
                              << " in the window";
            }
        }
    }
}

// The page's sharp is the browser's nearest neighbour on the sharp canvas, as sharp.h says.
TEST(Sharp, ThePageScalesItsCanvasWithTheBrowsersPixelatedRendering) {
    const std::string text = test_support::read_text(STARSCROLL_PAGE);
    ASSERT_FALSE(text.empty()) << STARSCROLL_PAGE;
    EXPECT_TRUE(
        std::regex_search(text, std::regex(R"(#screen\s*\{[^}]*image-rendering:\s*pixelated)")))
        << "the sharp canvas's rule in " << STARSCROLL_PAGE;
    EXPECT_TRUE(
        std::regex_search(text, std::regex(R"(<canvas id="screen" width="320" height="200")")))
        << "the sharp canvas holds the picture's own pixels";
}

}  // namespace
