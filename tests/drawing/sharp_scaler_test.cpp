// SPDX-License-Identifier: GPL-2.0-or-later
// The processor's sharp scaling: its maps, and the pixels they give.
#include "host/drawing/sharp_scaler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A whole multiple is a plain repeat; otherwise each seam between two picture pixels blends at
// most one window pixel, the blend weights growing down the picture, and nothing else blends.
TEST(SharpScaler, TapsRepeatAndBlendAtMostOnePixelASeam) {
    struct Case {
        int pixels, prescale, target;
    };
    const Case cases[] = {{320, 3, 960}, {200, 4, 800},  {200, 4, 720}, {200, 3, 480},
                          {320, 2, 640}, {320, 5, 1366}, {200, 1, 200}};
    for (const Case& c : cases) {
        const std::vector<SharpScaler::Tap> taps = sharp_taps(c.pixels, c.prescale, c.target);
        ASSERT_EQ(taps.size(), static_cast<std::size_t>(c.target));
        int blended = 0;
        for (std::size_t i = 0; i < taps.size(); ++i) {
            const SharpScaler::Tap& tap = taps[i];
            if (c.pixels * c.prescale == c.target) {
                const auto pixel =
                    static_cast<std::uint16_t>(i / static_cast<std::size_t>(c.prescale));
                EXPECT_EQ(tap, (SharpScaler::Tap{pixel, pixel, 0}));
                continue;
            }
            if (tap.weight == 0) {
                EXPECT_EQ(tap.first, tap.second);
                continue;
            }
            ++blended;
            EXPECT_EQ(tap.second, tap.first + 1) << c.target << " at " << i;
            EXPECT_LT(tap.weight, 256);
            ASSERT_GT(i, 0u);
            EXPECT_NE(taps[i - 1].weight != 0 && taps[i - 1].first == tap.first, true)
                << "two blended pixels at one seam, " << c.target << " at " << i;
        }
        EXPECT_LE(blended, c.pixels - 1);
        EXPECT_EQ(taps.back().first, c.pixels - 1);
    }
}

TEST(SharpScaler, ScalesThroughTheColourTable) {
    StoredPicture picture;
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = static_cast<std::uint8_t>((i % 320) / 160 + (i / 320) / 100 * 2);
    }
    picture.dac[3 * 1 + 0] = 63;  // 1: red, 2: green, 3: blue
    picture.dac[3 * 2 + 1] = 63;
    picture.dac[3 * 3 + 2] = 63;
    picture.dac_version = 1;
    DacColours colours;
    colours.update(picture);

    SharpScaler scaler;
    scaler.set_layout({.prescale_x = 2, .prescale_y = 3, .target = {0, 0, 640, 481}});
    ASSERT_EQ(scaler.width(), 640);
    ASSERT_EQ(scaler.height(), 481);
    std::vector<std::uint32_t> out(641 * 481);  // a pitch of 4 bytes more than a row
    scaler.scale(colours, picture.pixels, out.data(), 640 * 4 + 4);
    auto at = [&](int x, int y) { return out[static_cast<std::size_t>(y * 641 + x)]; };
    EXPECT_EQ(at(0, 0), 0xFF000000u);
    EXPECT_EQ(at(639, 0), 0xFFFF0000u);
    EXPECT_EQ(at(0, 480), 0xFF00FF00u);
    EXPECT_EQ(at(639, 480), 0xFF0000FFu);
    EXPECT_EQ(at(319, 100), 0xFF000000u) << "columns are whole multiples: no blend";
    EXPECT_EQ(at(320, 100), 0xFFFF0000u);
    // Where rows 99 and 100 of the picture meet, black and green blend in one window row.
    int seam_row = -1;
    for (int y = 0; y < 481; ++y) {
        const SharpScaler::Tap& r = scaler.rows()[static_cast<std::size_t>(y)];
        if (r.weight != 0 && r.first == 99) {
            seam_row = y;
        }
    }
    ASSERT_GE(seam_row, 0);
    const std::uint32_t seam = at(0, seam_row);
    EXPECT_EQ(seam & 0xFFFF00FFu, 0xFF000000u);
    EXPECT_GT(seam & 0x0000FF00u, 0u);
    EXPECT_LT(seam & 0x0000FF00u, 0x0000FF00u);
}

}  // namespace
