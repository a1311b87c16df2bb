// Palette indexes to desktop pixels.
#include "host/window/palette_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/emulated/presenter.h"

namespace {

TEST(PaletteTable, ColoursAreTheRecordingsColours) {
    std::array<std::uint8_t, dac_components> dac{};
    for (std::size_t i = 0; i < dac.size(); ++i) {
        dac[i] = static_cast<std::uint8_t>((i * 7) % 64);
    }
    PaletteTable table;
    ASSERT_TRUE(table.update(dac, 1));
    for (std::size_t entry = 0; entry < dac_entries; ++entry) {
        const std::uint32_t expected =
            0xFF000000u | static_cast<std::uint32_t>(widen_dac_level(dac[entry * 3])) << 16 |
            static_cast<std::uint32_t>(widen_dac_level(dac[entry * 3 + 1])) << 8 |
            static_cast<std::uint32_t>(widen_dac_level(dac[entry * 3 + 2]));
        ASSERT_EQ(table.colour(static_cast<std::uint8_t>(entry)), expected) << entry;
    }
    dac[0] = 63;
    dac[1] = 0;
    dac[2] = 32;
    ASSERT_TRUE(table.update(dac, 2));
    EXPECT_EQ(table.colour(0), 0xFFFF0082u);
}

TEST(PaletteTable, RebuiltOnlyWhenTheDacChanged) {
    std::array<std::uint8_t, dac_components> dac{};
    PaletteTable table;
    EXPECT_TRUE(table.update(dac, 0)) << "the first picture always builds it";
    dac[3] = 63;  // written without a new version: the table must not notice
    EXPECT_FALSE(table.update(dac, 0));
    EXPECT_EQ(table.colour(1), 0xFF000000u);
    EXPECT_TRUE(table.update(dac, 5));
    EXPECT_EQ(table.colour(1), 0xFFFF0000u);
    EXPECT_FALSE(table.update(dac, 5));
    EXPECT_EQ(table.rebuilds(), 2u);
}

TEST(PaletteTable, ConvertsEveryPixelIntoRowsOfAnyPitch) {
    std::array<std::uint8_t, dac_components> dac{};
    for (std::size_t entry = 0; entry < dac_entries; ++entry) {
        dac[entry * 3 + 2] = static_cast<std::uint8_t>(entry % 64);
        dac[entry * 3 + 1] = static_cast<std::uint8_t>(entry / 64);
    }
    PaletteTable table;
    table.update(dac, 1);
    std::array<std::uint8_t, frame_buffer_size> pixels{};
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i * 31 + i / 320);
    }
    constexpr std::size_t pitch_words = 328;  // a row and some padding the converter leaves alone
    std::vector<std::uint32_t> out(pitch_words * 200, 0x12345678u);
    table.convert(pixels, out.data(), pitch_words * 4);
    for (std::size_t row = 0; row < 200; ++row) {
        for (std::size_t column = 0; column < 320; ++column) {
            ASSERT_EQ(out[row * pitch_words + column], table.colour(pixels[row * 320 + column]))
                << row << ", " << column;
        }
        for (std::size_t column = 320; column < pitch_words; ++column) {
            ASSERT_EQ(out[row * pitch_words + column], 0x12345678u);
        }
    }
}

}  // namespace
