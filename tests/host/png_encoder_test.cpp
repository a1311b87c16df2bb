// SPDX-License-Identifier: GPL-2.0-or-later
// The PNG pictures: the pixel shape, a lossless round trip of indexes and palette, and the
// screenshots' names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "host/png/png_encoder.h"
#include "host/png/screenshot.h"
#include "host/png/square_pixels.h"
#include "platform/emulated/dac_colours.h"
#include "support/files.h"
#include "support/png_reader.h"

#include <png.h>

namespace {

// Decoded by libpng, each picture gives back its indexes and, for every index up to the highest
// it uses, the DAC's colour; the palette stops there.
TEST(PngEncoder, RoundTripKeepsIndexesAndColoursWithAPaletteUpToTheHighestIndex) {
    struct Case {
        const char* what;
        std::uint8_t highest;  // the pixels run through 0..highest
        unsigned square_scale;
    };
    const Case cases[] = {
        {"every index", 255, 0},
        {"the intro's 22 colours", 21, 0},
        {"a black screen", 0, 0},
        {"the intro's colours at 4:3", 21, 2},
    };
    std::vector<std::uint8_t> dac(dac_components);
    for (std::size_t i = 0; i < dac.size(); ++i) {
        dac[i] = static_cast<std::uint8_t>((i * 5) % 64);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> pixels(frame_buffer_size);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 320) % (c.highest + 1u));
        }
        // Mostly black rows with a few lit pixels, as the stars make them, are encoded apart
        // from busy ones, so both kinds must come back.
        for (std::size_t row = 0; row < 100; ++row) {
            std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(row * 320), 300, 0);
        }
        const Picture picture{.number = 1,
                              .pixels = std::span<const std::uint8_t, frame_buffer_size>(pixels),
                              .dac = std::span<const std::uint8_t, dac_components>(dac),
                              .dac_version = 1};
        const std::vector<std::uint8_t> bytes = encode_png(picture, c.square_scale);
        EXPECT_EQ(bytes, encode_png(picture, c.square_scale)) << "the same picture, the same bytes";

        const auto decoded = test_support::decode_png(bytes);
        ASSERT_TRUE(decoded);
        const SquarePixels square{c.square_scale};
        const unsigned width = c.square_scale == 0 ? 320 : square.width();
        const unsigned height = c.square_scale == 0 ? 200 : square.height();
        ASSERT_EQ(decoded->width, width);
        ASSERT_EQ(decoded->height, height);
        EXPECT_EQ(decoded->bit_depth, 8);
        EXPECT_EQ(decoded->colour_type, PNG_COLOR_TYPE_PALETTE);
        for (unsigned y = 0; y < height; ++y) {
            const unsigned source = c.square_scale == 0 ? y : square.source_row(y);
            for (unsigned x = 0; x < width; ++x) {
                const unsigned column = c.square_scale == 0 ? x : x / c.square_scale;
                ASSERT_EQ(decoded->pixels[y * width + x], pixels[source * 320 + column])
                    << "at " << x << ", " << y;
            }
        }
        ASSERT_EQ(decoded->palette.size(), 3u * (c.highest + 1u));
        for (std::size_t i = 0; i < decoded->palette.size(); ++i) {
            ASSERT_EQ(decoded->palette[i], widen_dac_level(dac[i])) << i;
        }
        if (c.square_scale == 0) {
            // Pixels 5 wide and 6 tall: a 4:3 picture from 320 x 200.
            EXPECT_EQ(decoded->unit, PNG_RESOLUTION_UNKNOWN);
            EXPECT_DOUBLE_EQ(
                320.0 / decoded->pixels_per_unit_x / (200.0 / decoded->pixels_per_unit_y),
                4.0 / 3.0);
        } else {
            EXPECT_EQ(decoded->unit, -1) << "square pixels: no pHYs chunk";
        }
    }
}

// A screenshot takes the first number free for both of its files, and never touches a file
// that was there: here the picture's name of 1 and the 4:3 copy's of 2 are taken.
TEST(Screenshot, TakesTheFirstNumberFreeForBothFiles) {
    namespace fs = std::filesystem;
    const fs::path folder = test_support::fresh_test_folder("intro-screenshot");
    std::ofstream(folder / "starscroll-0001-4x3.png") << "taken";
    std::ofstream(folder / "starscroll-0002.png") << "taken";
    const std::vector<std::uint8_t> pixels(frame_buffer_size, 3);
    const std::vector<std::uint8_t> dac(dac_components, 40);
    const Picture picture{.number = 7,
                          .pixels = std::span<const std::uint8_t, frame_buffer_size>(pixels),
                          .dac = std::span<const std::uint8_t, dac_components>(dac),
                          .dac_version = 1};

    const ScreenshotFiles files = save_screenshot(picture, folder);
    EXPECT_EQ(files.picture, folder / "starscroll-0003.png");
    EXPECT_EQ(files.four_by_three, folder / "starscroll-0003-4x3.png");
    EXPECT_EQ(test_support::files_in(folder),
              (std::vector<std::string>{"starscroll-0001-4x3.png", "starscroll-0002.png",
                                        "starscroll-0003-4x3.png", "starscroll-0003.png"}));
    EXPECT_EQ(test_support::read_text(folder / "starscroll-0001-4x3.png"), "taken");
    EXPECT_EQ(test_support::read_text(folder / "starscroll-0002.png"), "taken");
    EXPECT_EQ(test_support::read_bytes(folder / "starscroll-0003.png"), encode_png(picture));
    EXPECT_EQ(test_support::read_bytes(folder / "starscroll-0003-4x3.png"), encode_png(picture, 5));
    fs::remove_all(folder);
}

}  // namespace
