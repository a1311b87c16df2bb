// SPDX-License-Identifier: GPL-2.0-or-later
// What the processor's path redraws between two pictures: the spans it finds, and that drawing
// only the areas they reach gives the same window as scaling the whole new picture.
#include "host/drawing/picture_changes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Pixels = std::array<std::uint8_t, frame_buffer_size>;

TEST(PictureChanges, SpansOfARowJoinCloseChangesAndEndTheRowPastTheLast) {
    struct Case {
        const char* what;
        std::vector<int> changed;  // columns of row 7
        std::vector<Span> spans;
    };
    std::vector<int> every_tenth;
    for (int x = 0; x < 320; x += 10) {
        every_tenth.push_back(x);
    }
    std::vector<Span> capped;
    capped.reserve(PictureChanges::max_spans);
    for (int i = 0; i < PictureChanges::max_spans; ++i) {
        capped.push_back({i * 10, i * 10 + 1});
    }
    capped.back().end = 320;
    const Case cases[] = {
        {"nothing", {}, {}},
        {"the row's ends", {0, 319}, {{0, 1}, {319, 320}}},
        {"close: one span", {40, 41, 47}, {{40, 48}}},
        {"a gap of eight: two", {40, 49}, {{40, 41}, {49, 50}}},
        {"more than the spans allowed", every_tenth, capped},
    };
    for (const Case& c : cases) {
        Pixels before{};
        Pixels after{};
        for (const int x : c.changed) {
            after[7 * 320 + static_cast<std::size_t>(x)] = 1;
        }
        PictureChanges changes;
        changes.compare(before, after);
        const std::span<const Span> row = changes.row(7);
        EXPECT_EQ(std::vector<Span>(row.begin(), row.end()), c.spans) << c.what;
        EXPECT_EQ(changes.any(), !c.changed.empty()) << c.what;
        for (const int other : {0, 6, 8, 199}) {
            EXPECT_TRUE(changes.row(other).empty()) << c.what;
        }
    }
}

// A picture with runs of colour, so that neighbouring pixels are often alike and the seams'
// blends show up, and the colours of the intro's DAC range.
StoredPicture pattern_picture() {
    StoredPicture picture;
    std::mt19937 random(7);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = static_cast<std::uint8_t>((i / 5 + i / 960) % 16);
    }
    for (std::uint8_t& level : picture.dac) {
        level = static_cast<std::uint8_t>(random() % 64);
    }
    picture.dac_version = 1;
    return picture;
}

std::vector<std::uint32_t> whole(SharpScaler& scaler, const DacColours& colours,
                                 const StoredPicture& picture) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(scaler.width() * scaler.height()));
    scaler.scale(colours, picture.pixels, out.data(), static_cast<std::size_t>(scaler.width()) * 4);
    return out;
}

// The pictures differ by stars (single pixels), a band of whole rows, the picture's edges and a
// row of more changes than the spans allowed; each window size blends differently at seams.
TEST(PictureChanges, RedrawingTheChangedAreasGivesTheWholeScaleOfTheNewPicture) {
    const StoredPicture before = pattern_picture();
    StoredPicture after = before;
    std::mt19937 random(11);
    for (int star = 0; star < 150; ++star) {
        after.pixels[random() % frame_buffer_size] ^= 0x21;
    }
    for (std::size_t i = 60 * 320; i < 75 * 320; ++i) {
        after.pixels[i] = static_cast<std::uint8_t>(after.pixels[i] + 3);
    }
    for (const std::size_t edge : std::array<std::size_t, 4>{0, 319, 199 * 320, 200 * 320 - 1}) {
        after.pixels[edge] ^= 0x0F;
    }
    for (std::size_t x = 0; x < 320; x += 9) {
        after.pixels[150 * 320 + x] ^= 0x05;
    }
    DacColours colours;
    colours.update(before);
    PictureChanges changes;
    changes.compare(before.pixels, after.pixels);

    const Layout layouts[] = {
        layout_for(960, 720, PixelAspect::four_by_three, IntegerScale::off),
        layout_for(640, 480, PixelAspect::four_by_three, IntegerScale::off),
        layout_for(1366, 768, PixelAspect::four_by_three, IntegerScale::off),
        layout_for(1280, 1024, PixelAspect::square, IntegerScale::off),
        layout_for(333, 211, PixelAspect::square, IntegerScale::off),
        layout_for(960, 720, PixelAspect::four_by_three, IntegerScale::vertical),
    };
    for (const Layout& layout : layouts) {
        SharpScaler scaler;
        scaler.set_layout(layout);
        std::vector<std::uint32_t> window = whole(scaler, colours, before);
        const std::vector<std::uint32_t> expected = whole(scaler, colours, after);
        std::vector<Rect> areas;
        changed_areas(changes, scaler, reach_of_taps(scaler.columns(), 320), areas);
        const auto pitch = static_cast<std::size_t>(scaler.width());
        std::vector<int> drawn(window.size(), 0);
        for (const Rect& area : areas) {
            ASSERT_TRUE(area.x >= 0 && area.y >= 0 && area.x + area.w <= scaler.width() &&
                        area.y + area.h <= scaler.height())
                << layout.target.w;
            scaler.scale_area(colours, after.pixels,
                              window.data() + static_cast<std::size_t>(area.y) * pitch +
                                  static_cast<std::size_t>(area.x),
                              pitch * 4, area);
            for (int y = area.y; y < area.y + area.h; ++y) {
                for (int x = area.x; x < area.x + area.w; ++x) {
                    ++drawn[static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x)];
                }
            }
        }
        int wrong = 0;
        int twice = 0;
        int redrawn = 0;
        for (std::size_t i = 0; i < window.size(); ++i) {
            wrong += window[i] != expected[i];
            twice += drawn[i] > 1;
            redrawn += drawn[i] > 0;
        }
        EXPECT_EQ(wrong, 0) << "at " << layout.target.w << " x " << layout.target.h;
        EXPECT_EQ(twice, 0) << "areas overlap at " << layout.target.w;
        // The band is 15 of 200 rows and the row of many changes one more: the rest is small.
        EXPECT_LT(redrawn, static_cast<int>(window.size()) / 8) << layout.target.w;
    }
}

}  // namespace
