// SPDX-License-Identifier: GPL-2.0-or-later
// What the live side gives a display that shows each refresh the light of its span: the last
// pictures however many came between two looks, the intro's clock on the steady clock through
// a pause, and a refresh grid that vsync's reports keep in step without letting their jitter in.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

#include "host/live/live_presenter.h"
#include "host/live/picture_mailbox.h"
#include "host/live/refresh_grid.h"

namespace {

using namespace std::chrono_literals;

Picture numbered(std::uint64_t number, std::array<std::uint8_t, frame_buffer_size>& pixels) {
    static const std::array<std::uint8_t, dac_components> dac{};
    pixels[0] = static_cast<std::uint8_t>(number);
    return {number, pixels, dac, 1};
}

TEST(PictureMailbox, KeepsTheRecentPicturesBesideTheNewest) {
    struct Case {
        int published;  // between two looks
        std::uint64_t oldest_kept;
    };
    const Case cases[] = {{1, 1}, {3, 1}, {PictureHistory::kept, 1}, {20, 13}};
    for (const Case& c : cases) {
        PictureMailbox mailbox;
        PictureHistory history;
        std::array<std::uint8_t, frame_buffer_size> pixels{};
        for (int n = 1; n <= c.published; ++n) {
            mailbox.publish(numbered(static_cast<std::uint64_t>(n), pixels));
        }
        mailbox.take_recent(history);
        const auto last = static_cast<std::uint64_t>(c.published);
        ASSERT_NE(history.newest(), nullptr);
        EXPECT_EQ(history.newest()->number, last);
        for (std::uint64_t n = 1; n <= last; ++n) {
            const StoredPicture* kept = history.find(n);
            EXPECT_EQ(kept != nullptr, n >= c.oldest_kept) << c.published << ": " << n;
            if (kept != nullptr) {
                EXPECT_EQ(kept->pixels[0], static_cast<std::uint8_t>(n)) << "its own pixels";
            }
        }
        // The newest picture is the exact path's still, and a second look finds nothing new.
        ASSERT_NE(mailbox.take_newest(), nullptr);
        EXPECT_EQ(mailbox.take_newest(), nullptr);
        mailbox.take_recent(history);
        EXPECT_EQ(history.newest()->number, last);
        mailbox.publish(numbered(last + 1, pixels));
        mailbox.take_recent(history);
        EXPECT_EQ(history.newest()->number, last + 1);
        EXPECT_NE(history.find(last), nullptr);
    }
}

TEST(IntroTimeline, FollowsThePicturesThroughAPause) {
    PictureMailbox mailbox;
    const auto origin = RetraceClock::Clock::now();
    LivePresenter presenter(mailbox, std::nullopt, origin);
    class NoKeys final : public Keyboard {
        void send(std::uint8_t) override {}
    } keyboard;
    std::array<std::uint8_t, frame_buffer_size> pixels{};
    presenter.retrace(numbered(1, pixels), keyboard);
    EXPECT_EQ(presenter.timeline().number, 1U);
    EXPECT_EQ(presenter.timeline().at, origin) << "the first picture is on screen from the start";
    EXPECT_NEAR(presenter.timeline().periods_at(origin + 30ms), 1 + 0.030 * retrace_hz, 1e-9);
    presenter.retrace(numbered(2, pixels), keyboard);
    const IntroTimeline second = presenter.timeline();
    EXPECT_NEAR(second.periods_at(origin), 1.0, 1e-6) << "one period after the first";

    // Paused at the next retrace, then a key: picture 4 goes on screen when the pause ends.
    presenter.pause();
    std::thread resume([&] {
        std::this_thread::sleep_for(60ms);
        const std::uint8_t key[] = {0x1E};
        presenter.type(key);
    });
    presenter.retrace(numbered(3, pixels), keyboard);
    resume.join();
    const auto resumed = RetraceClock::Clock::now();
    presenter.retrace(numbered(4, pixels), keyboard);
    const IntroTimeline after = presenter.timeline();
    EXPECT_EQ(after.number, 4U);
    EXPECT_GE(after.at - origin, 60ms) << "the pause is not the intro's time";
    EXPECT_LE(after.at, resumed);
}

TEST(RefreshGrid, FindsBoundariesAndFollowsTheDisplayWithoutItsJitter) {
    const auto start = RefreshGrid::Clock::now();
    RefreshGrid grid(60, start);
    const auto period = std::chrono::duration_cast<RefreshGrid::Clock::duration>(grid.period());
    // At, just before and just after a boundary, the two look-ups agree to the tick.
    for (int refresh = 1; refresh < 2000; refresh += 7) {
        const auto boundary = grid.next_after(start + refresh * period - 1ns);
        EXPECT_EQ(grid.last_at_or_before(boundary), boundary);
        EXPECT_EQ(grid.next_after(boundary - 1ns), boundary);
        EXPECT_LT(grid.last_at_or_before(boundary - 1ns), boundary);
        EXPECT_GT(grid.next_after(boundary), boundary);
    }
    // Reports late by a steady 2 ms with a jitter of 1 ms: the grid settles within it.
    auto reported = start;
    for (int refresh = 1; refresh <= 200; ++refresh) {
        const auto jitter = (refresh % 3 - 1) * 1ms;
        reported = start + refresh * period + 2ms + jitter;
        grid.observed(reported);
    }
    const auto settled = grid.last_at_or_before(reported + 1ms);
    EXPECT_LT(std::chrono::abs(settled - (start + 200 * period + 2ms)), 200us);
    // A report a third of a refresh away moves nothing; three in a row (a new mode, a clock
    // that jumped) move the grid onto the last.
    const auto stray = reported + period + period / 3;
    grid.observed(stray);
    EXPECT_EQ(grid.last_at_or_before(stray + 1ms), settled + period);
    grid.observed(stray + period);
    grid.observed(stray + 2 * period);
    EXPECT_EQ(grid.last_at_or_before(stray + 2 * period), stray + 2 * period);
    EXPECT_NEAR(grid.hz(), 60, 1e-9);
}

}  // namespace
