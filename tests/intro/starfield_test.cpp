// SPDX-License-Identifier: GPL-2.0-or-later
// Spawning, projection, shading and retirement of the stars.
#include <gtest/gtest.h>

#include "intro/fake_platform.h"
#include "intro/starfield/position_table.h"
#include "intro/starfield/starfield.h"

namespace {

int live_slots() {
    int live = 0;
    for (const StarRecord& star : starfield.stars) {
        live += star.depth != 0 ? 1 : 0;
    }
    return live;
}

// Truncation towards zero, as the 8086's IDIV.
int truncated_half(int value) {
    return value / 2;
}

TEST(Starfield, FirstFrameSpawnsAllSlotsAndDrawsThoseOffTheBand) {
    reset();
    spawn_stars();
    EXPECT_EQ(starfield.active_count, 250u);
    EXPECT_EQ(starfield.x_index, 0u);  // wrapped after 250 spawns
    EXPECT_EQ(starfield.y_index, 375u);
    draw_stars();

    int drawn = 0;
    for (int k = 0; k < 250; ++k) {
        const StarRecord& star = starfield.stars[k];
        // At depth 4096 a star sits table value / 2 from the centre (x 8 x 256 / 4096).
        const int column = 160 + truncated_half(position_table[250 + k]);
        const int row = 100 + truncated_half(position_table[125 + k]);
        const bool kept = row >= 0 && (row < 90 || row > 100);  // rows above 0 are off-screen
        if (kept) {
            ++drawn;
            EXPECT_EQ(star.depth, 4076u) << k;
            EXPECT_EQ(star.screen_offset, row * 320 + column) << k;
            EXPECT_EQ(fake().memory[star.screen_offset], 21) << k;  // black: just appeared
        } else {
            EXPECT_EQ(star.depth, 0u) << "slot " << k << " lands on the band's rows";
        }
    }
    EXPECT_EQ(starfield.active_count, drawn);
    EXPECT_EQ(live_slots(), drawn);
}

TEST(Starfield, YIndexWrappingStopsSpawningForTheFrame) {
    reset();
    starfield.x_index = 10;
    starfield.y_index = 497;
    spawn_stars();
    EXPECT_EQ(starfield.active_count, 3u);
    EXPECT_EQ(starfield.y_index, 0u);
    EXPECT_EQ(starfield.x_index, 13u);
    EXPECT_EQ(starfield.stars[2].y, position_table[499] * 8);
    EXPECT_EQ(starfield.stars[3].depth, 0u);
    spawn_stars();  // the next frame fills the remaining slots
    EXPECT_EQ(starfield.active_count, 250u);
}

TEST(Starfield, SpawningFillsFreeSlotsLowestFirstAndKeepsTheOldOffset) {
    reset();
    starfield.active_count = 247;
    for (StarRecord& star : starfield.stars) {
        star.depth = 1000;
    }
    for (int free_slot : {3, 100, 249}) {
        starfield.stars[free_slot].depth = 0;
        starfield.stars[free_slot].screen_offset = static_cast<std::uint16_t>(free_slot + 5000);
    }
    spawn_stars();
    EXPECT_EQ(starfield.active_count, 250u);
    EXPECT_EQ(starfield.stars[3].x, position_table[250] * 8);
    EXPECT_EQ(starfield.stars[100].x, position_table[251] * 8);
    EXPECT_EQ(starfield.stars[249].x, position_table[252] * 8);
    EXPECT_EQ(starfield.stars[100].screen_offset, 5100u);
    EXPECT_EQ(starfield.stars[249].depth, 4096u);
}

struct ProjectionCase {
    std::int16_t x;
    std::int16_t y;
    std::uint16_t depth;
    bool kept;
    int column;
    int row;
    std::uint8_t colour;
};

// With depth 256 the projection is the identity: column = 160 + x, row = 100 + y.
const ProjectionCase projection_cases[] = {
    {0, 0, 256, false, 160, 100, 0},        // the centre is on the band's spare row
    {-161, -50, 256, false, -1, 50, 0},     // column -1 fails the unsigned test
    {-160, -50, 256, true, 0, 50, 6},       // column 0
    {159, -50, 256, true, 319, 50, 6},      // column 319
    {160, -50, 256, false, 320, 50, 0},     // column 320
    {0, -11, 256, true, 160, 89, 6},        // row 89, just above the band
    {0, -10, 256, false, 160, 90, 0},       // row 90
    {0, 1, 256, true, 160, 101, 6},         // row 101
    {0, 99, 256, true, 160, 199, 6},        // row 199
    {0, 100, 256, false, 160, 200, 0},      // row 200
    {0, -101, 256, false, 160, -1, 0},      // row -1
    {-300, -300, 4096, true, 142, 82, 21},  // truncation towards zero: -18.75 gives -18
    {100, -60, 255, true, 260, 40, 5},      // nearer than 256 is drawn black (index 5)
    {10, 200, 3840, true, 160, 113, 20},    // the farthest grey
};

TEST(Starfield, ProjectionShadeAndRetirementAtTheEdges) {
    for (const ProjectionCase& c : projection_cases) {
        reset();
        StarRecord& star = starfield.stars[7];
        star = {.x = c.x, .y = c.y, .depth = c.depth, .screen_offset = 1234, .colour_bias = 0};
        starfield.active_count = 1;
        fake().memory[1234] = 9;
        draw_stars();
        SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y << " depth " << c.depth);
        EXPECT_EQ(fake().memory[1234], 0);  // the previous pixel is always erased
        if (c.kept) {
            ASSERT_EQ(star.screen_offset, c.row * 320 + c.column);
            EXPECT_EQ(fake().memory[star.screen_offset], c.colour);
            EXPECT_EQ(star.depth, c.depth - 20);
            EXPECT_EQ(starfield.active_count, 1u);
        } else {
            EXPECT_EQ(star.depth, 0u);
            EXPECT_EQ(star.screen_offset, 1234u);
            EXPECT_EQ(starfield.active_count, 0u);
        }
    }
}

TEST(Starfield, ColourBiasShiftsTheShadeAndTheDepth) {
    reset();
    starfield.stars[0] = {.x = 10, .y = -50, .depth = 0x0310, .screen_offset = 0, .colour_bias = 2};
    starfield.active_count = 1;
    draw_stars();
    const StarRecord& star = starfield.stars[0];
    EXPECT_EQ(fake().memory[star.screen_offset], 5 + 3 + 2);
    EXPECT_EQ(star.depth, 0x0510 - 20);
}

TEST(Starfield, LaterSlotWinsASharedPixelAndMayEraseAnEarlierOne) {
    reset();
    // Slot 0 draws at depth 256 on (170, 50); slot 1 last drew there and erases it. Then
    // slots 3 and 4 both land on that pixel.
    const std::uint16_t shared = 50 * 320 + 170;
    starfield.stars[0] = {.x = 10, .y = -50, .depth = 256, .screen_offset = 0, .colour_bias = 0};
    starfield.stars[1] = {
        .x = 20, .y = -50, .depth = 256, .screen_offset = shared, .colour_bias = 0};
    starfield.active_count = 2;
    draw_stars();
    EXPECT_EQ(starfield.stars[0].screen_offset, shared);
    EXPECT_EQ(fake().memory[shared], 0);  // erased by slot 1 right after slot 0 drew it
    starfield.stars[3] = {.x = 20, .y = -100, .depth = 512, .screen_offset = 0, .colour_bias = 0};
    starfield.stars[4] = {.x = 30, .y = -150, .depth = 768, .screen_offset = 0, .colour_bias = 0};
    starfield.active_count = 4;
    draw_stars();
    EXPECT_EQ(fake().memory[shared], 5 + 3) << "slot 4's shade over slot 3's";
}

TEST(Starfield, ManyFramesKeepTheCountAndNeverTouchTheBand) {
    reset();
    for (int frame = 1; frame <= 3000; ++frame) {
        fake().calls.clear();
        spawn_stars();
        draw_stars();
        ASSERT_LE(starfield.active_count, 250u);
        ASSERT_EQ(starfield.active_count, live_slots()) << "frame " << frame;
        for (const CallRecord& r : fake().calls) {
            const std::uint32_t row = r.a / 320;
            ASSERT_TRUE(r.b == 0 || row < 90 || row > 100) << "frame " << frame << " row " << row;
            ASSERT_LT(r.a, 64000u);
        }
        for (const StarRecord& star : starfield.stars) {
            ASSERT_TRUE(star.depth == 0 || star.depth >= 36);
        }
    }
}

}  // namespace
