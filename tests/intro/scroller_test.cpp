// SPDX-License-Identifier: GPL-2.0-or-later
// The band after any number of frames, worked out from the message independently of scroll_step.
#include <gtest/gtest.h>

#include <cstring>

#include "intro/fake_platform.h"
#include "intro/scroller/font.h"
#include "intro/scroller/message.h"
#include "intro/scroller/scroller.h"

namespace {

std::uint8_t pixel(int row, int column) {
    return fake().memory[static_cast<std::size_t>(row * 320 + column)];
}

// The sheet column shown at `column` of the band after `frames` steps, or -1 for background:
// the slice fed in frame f sits at columns 318, 319 then moves two left per later frame.
int expected_sheet_column(int frames, int column) {
    const int frame = frames - (318 - (column & ~1)) / 2;
    if (frame < 1) {
        return -1;
    }
    const int character = ((frame - 1) / 4) % scroll_message_length;
    const int pair = (frame - 1) % 4;
    const char* found = std::strchr(glyph_alphabet, scroll_message[character]);
    const int cell = static_cast<int>(found - glyph_alphabet);
    return cell * 8 + pair * 2 + (column & 1);
}

void expect_band_after(int frames) {
    for (int row = 0; row < 9; ++row) {
        for (int column = 0; column < 320; ++column) {
            const int sheet_column = expected_sheet_column(frames, column);
            const std::uint8_t expected =
                sheet_column < 0 ? 0 : font_bitmap.pixels[row * 320 + sheet_column];
            ASSERT_EQ(pixel(90 + row, column), expected)
                << "after " << frames << " frames, row " << 90 + row << " column " << column;
        }
    }
    for (int column = 0; column < 320; ++column) {
        ASSERT_EQ(pixel(99, column), 0) << "row 99 stays background";
        ASSERT_EQ(pixel(100, column), 0) << "row 100 is never drawn";
    }
}

TEST(Scroller, FirstFrameShowsTheFirstSliceOfIAtTheRightEdge) {
    reset();
    scroll_step();
    EXPECT_EQ(scroller.glyph_cell, 8u);  // 'i'
    for (int row = 0; row < 9; ++row) {
        EXPECT_EQ(pixel(90 + row, 318), font_bitmap.pixels[row * 320 + 64]);
        EXPECT_EQ(pixel(90 + row, 319), font_bitmap.pixels[row * 320 + 65]);
    }
    expect_band_after(1);
}

TEST(Scroller, BandHoldsTheLast160SlicesOldestAtTheLeft) {
    // Across the first screenful, the end of a pass, the wrap and well into the next pass.
    reset();
    int done = 0;
    for (int frames : {3, 4, 5, 159, 160, 161, 767, 768, 769, 770, 1000, 1543}) {
        for (; done < frames; ++done) {
            scroll_step();
        }
        expect_band_after(frames);
    }
}

TEST(Scroller, WrapTakesTheFirstCharacterAtOnce) {
    reset();
    for (int frame = 0; frame < 4 * scroll_message_length; ++frame) {
        scroll_step();
    }
    EXPECT_EQ(scroller.message_position, scroll_message_length);  // the 0 byte comes next
    scroll_step();
    EXPECT_EQ(scroller.message_position, 1u);
    EXPECT_EQ(scroller.glyph_cell, 8u);
}

TEST(Scroller, EachStepTouchesOnlyTheSliceAndTheBand) {
    reset();
    scroll_step();
    for (const CallRecord& r : fake().calls) {
        if (r.call == Call::frame_buffer_write) {
            EXPECT_EQ((r.a - 29120) % 320 < 2 && r.a >= 29120 && r.a < 32000, true) << r.a;
        } else {
            EXPECT_EQ(r.call, Call::frame_buffer_move);
            EXPECT_EQ(r.a, 28800u);
            EXPECT_EQ(r.b, 28802u);
            EXPECT_EQ(r.c, 3200u);
        }
    }
    EXPECT_EQ(fake().count(Call::frame_buffer_write), 18u);
}

}  // namespace
