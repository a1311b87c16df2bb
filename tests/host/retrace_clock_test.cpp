// SPDX-License-Identifier: GPL-2.0-or-later
// The pacing clock's deadlines, on made-up times.
#include <gtest/gtest.h>

#include "host/live/picture_mailbox.h"
#include "host/live/retrace_clock.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

TEST(RetraceClock, DeadlinesAreAbsoluteAt70086Hz) {
    const RetraceClock::TimePoint origin{};
    RetraceClock clock(origin);
    RetraceClock::TimePoint deadline{};
    for (int frame = 1; frame <= 701; ++frame) {
        deadline = clock.next_deadline(deadline);  // a caller that is always exactly on time
    }
    // 701 periods are 701 x 800 x 449 / 25.175 MHz = 10.00195 s, truncated to nanoseconds.
    EXPECT_EQ(std::chrono::duration_cast<nanoseconds>(deadline - origin).count(), 10'001'954'319);
    EXPECT_NEAR(retrace_hz, 70.086, 0.0005);
    EXPECT_EQ(clock.resynchronisations(), 0u);
}

TEST(RetraceClock, ALateCallerCatchesUpButAStallStartsAfresh) {
    const RetraceClock::TimePoint origin{};
    RetraceClock clock(origin);
    // 100 ms late: still within reach, so the next deadlines are the original ones.
    const auto late = clock.next_deadline(origin + milliseconds(114));
    EXPECT_EQ(late, origin + std::chrono::duration_cast<nanoseconds>(RetracePeriods(1)));
    // A stall of a second: the timeline restarts from now instead of racing through 70 frames.
    const auto stalled_at = origin + seconds(1);
    EXPECT_EQ(clock.next_deadline(stalled_at), stalled_at);
    EXPECT_EQ(clock.next_deadline(stalled_at),
              stalled_at + std::chrono::duration_cast<nanoseconds>(RetracePeriods(1)));
    EXPECT_EQ(clock.resynchronisations(), 1u);
}

TEST(PictureMailbox, TheConsumerGetsOnlyTheNewestPictureOnce) {
    PictureMailbox mailbox;
    std::array<std::uint8_t, frame_buffer_size> pixels{};
    std::array<std::uint8_t, dac_components> dac{};
    EXPECT_EQ(mailbox.take_newest(), nullptr);
    for (std::uint64_t number = 1; number <= 3; ++number) {
        pixels[0] = static_cast<std::uint8_t>(number);
        mailbox.publish({.number = number, .pixels = pixels, .dac = dac, .dac_version = 0});
    }
    const StoredPicture* newest = mailbox.take_newest();
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->number, 3u);
    EXPECT_EQ(newest->pixels[0], 3);
    EXPECT_EQ(mailbox.take_newest(), nullptr);
    EXPECT_EQ(mailbox.wait_newest(milliseconds(1)), nullptr);
}

}  // namespace
