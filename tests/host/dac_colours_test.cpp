// SPDX-License-Identifier: GPL-2.0-or-later
// The DAC's colours in 8 bits: the widening rule, the words presenters take, and when the table
// is rebuilt.
#include "platform/emulated/dac_colours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

TEST(DacColours, WidensEverySixBitLevelToTheNearestEightBitOne) {
    for (int level = 0; level < 64; ++level) {
        // The exact value is level * 85 / 21, and an odd divisor never leaves a half, so how
        // lround breaks ties cannot matter. Level 32 gives 129.52, so 130.
        const auto nearest = static_cast<int>(std::lround(level * 255.0 / 63.0));
        EXPECT_EQ(widen_dac_level(static_cast<std::uint8_t>(level)), nearest) << level;
        // Adding 31, just under half of 63, makes the truncating division round to nearest: for
        // level 32, 8191 / 63 is 130.
        EXPECT_EQ(widen_dac_level(static_cast<std::uint8_t>(level)), (level * 255 + 31) / 63)
            << level;
        EXPECT_EQ(widen_dac_level(static_cast<std::uint8_t>(level | 0xC0)), nearest)
            << "only the 6 bits the DAC keeps count: " << level;
    }
}

TEST(DacColours, ColoursAreTheRecordingsColours) {
    StoredPicture picture;
    for (std::size_t i = 0; i < picture.dac.size(); ++i) {
        // 7 shares no factor with 64, so any 64 components in a row take every level once, and an
        // entry's three components always differ, which exposes swapped channels.
        picture.dac[i] = static_cast<std::uint8_t>((i * 7) % 64);
    }
    picture.dac_version = 1;
    DacColours colours;
    ASSERT_TRUE(colours.update(picture));
    for (std::size_t entry = 0; entry < dac_entries; ++entry) {
        const auto index = static_cast<std::uint8_t>(entry);
        const Rgb expected{widen_dac_level(picture.dac[entry * 3]),
                           widen_dac_level(picture.dac[entry * 3 + 1]),
                           widen_dac_level(picture.dac[entry * 3 + 2])};
        ASSERT_EQ(colours.rgb(index), expected) << entry;
        ASSERT_EQ(colours.argb(index), 0xFF000000u | std::uint32_t{expected.r} << 16 |
                                           std::uint32_t{expected.g} << 8 | expected.b)
            << entry;
        ASSERT_EQ(colours.argb_words()[entry], colours.argb(index));
        std::uint8_t rgba[4];
        // Copying the word out as bytes checks its order in memory, R first and alpha last,
        // whatever the host's endianness.
        std::memcpy(rgba, &colours.rgba_words()[entry], sizeof rgba);
        ASSERT_EQ(rgba[0], expected.r) << entry;
        ASSERT_EQ(rgba[1], expected.g) << entry;
        ASSERT_EQ(rgba[2], expected.b) << entry;
        ASSERT_EQ(rgba[3], 255) << entry;
    }
    picture.dac[0] = 63;
    picture.dac[1] = 0;
    picture.dac[2] = 32;
    // The new version is what makes the next update take in the three components just written.
    // They widen to 255, 0 and 130 (0x82).
    picture.dac_version = 2;
    ASSERT_TRUE(colours.update(picture.view()));
    EXPECT_EQ(colours.argb(0), 0xFFFF0082u);
    EXPECT_EQ(colours.rgb(0), (Rgb{255, 0, 130}));
}

TEST(DacColours, RebuiltOnlyWhenTheDacChanged) {
    StoredPicture picture;
    DacColours colours;
    EXPECT_TRUE(colours.update(picture)) << "the first picture always builds it";
    picture.dac[3] = 63;  // written without a new version: the table must not notice
    EXPECT_FALSE(colours.update(picture));
    // Component 3 is entry 1's R, so a table that had noticed the write would be red here already.
    EXPECT_EQ(colours.argb(1), 0xFF000000u);
    picture.dac_version = 5;
    EXPECT_TRUE(colours.update(picture));
    EXPECT_EQ(colours.argb(1), 0xFFFF0000u);
    EXPECT_FALSE(colours.update(picture.view()));
    // The first picture and version 5 count; the two updates that returned false do not.
    EXPECT_EQ(colours.rebuilds(), 2u);
}

}  // namespace
