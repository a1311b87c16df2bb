// SPDX-License-Identifier: GPL-2.0-or-later
// The PNG pictures: the pixel shape, a lossless round trip of indexes and palette, and the
// screenshots' names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/png/png_encoder.h"
#include "host/png/screenshot.h"
#include "platform/emulated/dac_colours.h"
#include "support/files.h"
#include "support/png_reader.h"

#include <png.h>

namespace {

TEST(PngEncoder, RoundTripKeepsIndexesPaletteAndPixelShape) {
    std::vector<std::uint8_t> pixels(frame_buffer_size);
    std::vector<std::uint8_t> dac(dac_components);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 320) & 0xFF);
    }
    for (std::size_t i = 0; i < dac.size(); ++i) {
        dac[i] = static_cast<std::uint8_t>((i * 5) % 64);
    }
    const Picture picture{.number = 1,
                          .pixels = std::span<const std::uint8_t, frame_buffer_size>(pixels),
                          .dac = std::span<const std::uint8_t, dac_components>(dac),
                          .dac_version = 1};
    const std::vector<std::uint8_t> bytes = encode_png(picture);
    EXPECT_EQ(bytes, encode_png(picture)) << "the same picture gives the same bytes";

    const auto decoded = test_support::decode_png(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 320u);
    EXPECT_EQ(decoded->height, 200u);
    EXPECT_EQ(decoded->bit_depth, 8);
    EXPECT_EQ(decoded->colour_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(decoded->pixels, pixels);
    ASSERT_EQ(decoded->palette.size(), 768u);
    for (std::size_t i = 0; i < dac.size(); ++i) {
        ASSERT_EQ(decoded->palette[i], widen_dac_level(dac[i])) << i;
    }
    // Pixels 5 wide and 6 tall: a 4:3 picture from 320 x 200.
    EXPECT_EQ(decoded->unit, PNG_RESOLUTION_UNKNOWN);
    EXPECT_DOUBLE_EQ(320.0 / decoded->pixels_per_unit_x / (200.0 / decoded->pixels_per_unit_y),
                     4.0 / 3.0);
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
