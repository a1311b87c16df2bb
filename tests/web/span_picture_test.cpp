// SPDX-License-Identifier: GPL-2.0-or-later
// The page's smooth drawing (host/web/span_picture) against the definition of a span's light:
// every pixel the bytes motion::span_colour gives, on the intro's own pictures; and its clock.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/look/motion_light.h"
#include "host/web/span_picture.h"
#include "platform/emulated/vga_timing.h"
#include "support/intro_run.h"

namespace {

constexpr double period_ms = 1000.0 / retrace_hz;
// The band among the stars, and the fade, where every pixel changes.
constexpr std::uint64_t first_kept = 100;
constexpr std::uint64_t last_kept = 107;
constexpr std::uint64_t fade_first = 412;
constexpr std::uint64_t fade_last = 419;
constexpr std::uint64_t loop_frames = 400;

const std::map<std::uint64_t, StoredPicture>& intro_pictures() {
    static const auto run = test_support::run_intro_keeping(
        [](std::uint64_t n) {
            return (n >= first_kept && n <= last_kept) || (n >= fade_first && n <= fade_last);
        },
        loop_frames);
    return run.pictures;
}

// The definition's colours of a span, from the kept pictures it covers.
std::vector<Rgb> definition_colours(motion::Span span) {
    std::vector<motion::PictureShare> shares(16);
    shares.resize(motion::picture_shares(span, shares));
    std::vector<Picture> pictures;
    std::vector<double> periods;
    for (const motion::PictureShare& share : shares) {
        pictures.push_back(intro_pictures().at(share.picture).view());
        periods.push_back(share.periods);
    }
    auto light = std::make_unique<motion::SpanLight>();
    motion::blend_span_light(pictures, periods, *light);
    std::vector<Rgb> colours(frame_buffer_size);
    for (std::size_t pixel = 0; pixel < frame_buffer_size; ++pixel) {
        colours[pixel] = motion::span_colour(*light, pixel);
    }
    return colours;
}

// A SpanPicture holding pictures first..last, each on the screen for one period from time 0.
std::unique_ptr<SpanPicture> keeping(std::uint64_t first, std::uint64_t last) {
    auto kept = std::make_unique<SpanPicture>();
    for (std::uint64_t n = first; n <= last; ++n) {
        kept->keep(intro_pictures().at(n).view(), static_cast<double>(n - first) * period_ms);
    }
    return kept;
}

TEST(SpanPicture, DrawsEachPixelAsTheDefinitionDoes) {
    struct Case {
        const char* what;
        std::uint64_t first;
        double begin;
        double end;
    };
    const Case cases[] = {
        {"a 60 Hz refresh over two pictures", first_kept, 101.4, 101.4 + retrace_hz / 60.0},
        {"a 60 Hz refresh over three", first_kept, 102.9, 102.9 + retrace_hz / 60.0},
        {"a 144 Hz refresh within one picture", first_kept, 103.1, 103.1 + retrace_hz / 144.0},
        {"a 144 Hz refresh across two", first_kept, 103.8, 103.8 + retrace_hz / 144.0},
        {"a 24 Hz refresh over four", first_kept, 102.5, 102.5 + retrace_hz / 24.0},
        {"whole pictures", first_kept, 104, 105},
        {"the fade at 59.94 Hz, every pixel changing", fade_first, 414.3,
         414.3 + retrace_hz / 59.94},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto kept = keeping(c.first, c.first + 7);
        ASSERT_NE(kept->draw({c.begin, c.end}, false), 0U);
        const std::vector<Rgb> want = definition_colours({c.begin, c.end});
        std::size_t differing = 0;
        for (std::size_t pixel = 0; pixel < frame_buffer_size; ++pixel) {
            const std::uint8_t* got = &kept->rgba()[pixel * 4];
            if (Rgb{got[0], got[1], got[2]} != want[pixel] || got[3] != 255) {
                ++differing;
            }
        }
        EXPECT_EQ(differing, 0U);
    }
}

TEST(SpanPicture, DrawsAgainOnlyWhenThePictureChanges) {
    const auto kept = keeping(first_kept, last_kept);
    EXPECT_EQ(kept->draw({103.1, 103.5}, false), 103U);
    EXPECT_EQ(kept->draw({103.5, 103.9}, false), 0U) << "the same picture alone";
    EXPECT_EQ(kept->draw({103.5, 103.9}, true), 103U) << "asked to draw it again";
    EXPECT_EQ(kept->draw({103.9, 104.3}, false), 104U);
    EXPECT_EQ(kept->draw({104.3, 104.7}, false), 104U) << "a blend came between";
    // After the newest picture's period the newest stays; long before the oldest, the oldest.
    EXPECT_EQ(kept->draw({200, 201}, true), last_kept);
    EXPECT_EQ(kept->draw({1, 2}, true), last_kept) << "no picture kept there: the newest";
    // A span far longer than the pictures kept shows its newest part.
    EXPECT_EQ(kept->draw({50, last_kept + 0.5}, true), last_kept);
    const std::vector<Rgb> want =
        definition_colours({static_cast<double>(first_kept), last_kept + 0.5});
    for (std::size_t pixel = 0; pixel < frame_buffer_size; ++pixel) {
        const std::uint8_t* got = &kept->rgba()[pixel * 4];
        ASSERT_EQ((Rgb{got[0], got[1], got[2]}), want[pixel]) << pixel;
    }
}

TEST(SpanPicture, ItsClockRunsWithThePicturesStarts) {
    SpanPicture kept;
    EXPECT_EQ(kept.periods_at(5), 0);
    const auto& pictures = intro_pictures();
    // 100 and 101 a period each, 102 held for three periods, then 103 as newest.
    kept.keep(pictures.at(100).view(), 0);
    kept.keep(pictures.at(101).view(), period_ms);
    kept.keep(pictures.at(102).view(), 2 * period_ms);
    kept.keep(pictures.at(103).view(), 5 * period_ms);
    const struct {
        double ms;
        double periods;
    } times[] = {
        {-10, 100},  // before the oldest: its start
        {0, 100},
        {0.5 * period_ms, 100.5},
        {1.25 * period_ms, 101.25},
        {3.5 * period_ms, 102.5},  // the held picture's stretch runs evenly
        {5 * period_ms, 103},
        {5.75 * period_ms, 103.75},
        {9 * period_ms, 104},  // the newest's period over, the clock waits
    };
    for (const auto& time : times) {
        EXPECT_NEAR(kept.periods_at(time.ms), time.periods, 1e-9) << time.ms;
    }
    // A refresh shows the span that ended a period before its animation frame.
    const motion::Span span = kept.refresh_span(2 * period_ms, 2.5 * period_ms);
    EXPECT_NEAR(span.begin, 101, 1e-9);
    EXPECT_NEAR(span.end, 101.5, 1e-9);
}

TEST(SpanPicture, PicturesMadeAtOnceHaveNoTimeOnScreen) {
    // Unpaced pictures (the page's still picture is made so) share one start: the clock goes
    // from the first straight to the last.
    SpanPicture kept;
    for (std::uint64_t n = first_kept; n <= first_kept + 3; ++n) {
        kept.keep(intro_pictures().at(n).view(), 0);
    }
    EXPECT_EQ(kept.periods_at(0), static_cast<double>(first_kept + 3));
    EXPECT_EQ(kept.draw(kept.refresh_span(0, 3 * period_ms), false), first_kept + 3);
}

}  // namespace
