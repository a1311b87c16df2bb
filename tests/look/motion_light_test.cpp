// SPDX-License-Identifier: GPL-2.0-or-later
// Motion over a refresh's span, as properties: every picture's light accounted for once, still
// pixels in their DAC colours, and the retrace rate giving today's pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "host/look/crt_model.h"
#include "host/look/motion_light.h"
#include "platform/emulated/vga_timing.h"
#include "support/intro_run.h"

namespace {

using motion::PictureShare;
using motion::Span;

// Displays as people have them, and the retrace rate with its multiples.
constexpr double display_rates[] = {60.0, 59.94, 75.0, 120.0, 144.0, 165.0, 24.0, 50.0};

std::vector<PictureShare> shares_of(Span span) {
    std::vector<PictureShare> shares(motion::picture_shares(span, {}));
    motion::picture_shares(span, shares);
    return shares;
}

// Over any run of refreshes each picture's time adds up to its time on screen: a whole period
// for every picture the run covers, none counted twice, none lost, at every rate and phase.
TEST(MotionShares, EachPictureIsCountedForItsWholeTimeOnScreen) {
    for (const double hz : display_rates) {
        for (const double phase : {0.0, 0.25, 0.613}) {
            const double step = retrace_hz / hz;
            std::map<std::uint64_t, double> time_of;
            constexpr int refreshes = 500;
            for (int refresh = 0; refresh < refreshes; ++refresh) {
                const Span span{10.0 + phase + refresh * step, 10.0 + phase + (refresh + 1) * step};
                const std::vector<PictureShare> shares = shares_of(span);
                ASSERT_LE(shares.size(), motion::max_shares_at_24_hz) << hz;
                double total = 0;
                for (std::size_t at = 0; at < shares.size(); ++at) {
                    EXPECT_GT(shares[at].periods, 0.0);
                    if (at > 0) {
                        EXPECT_EQ(shares[at].picture, shares[at - 1].picture + 1) << "oldest first";
                    }
                    time_of[shares[at].picture] += shares[at].periods;
                    total += shares[at].periods;
                }
                EXPECT_NEAR(total, step, 1e-12);
            }
            const double last = 10.0 + phase + refreshes * step;
            for (const auto& [number, time] : time_of) {
                const auto picture = static_cast<double>(number);
                const double first = 10.0 + phase;
                const double expected = std::min(last, picture + 1.0) - std::max(first, picture);
                EXPECT_NEAR(time, expected, 1e-9) << hz << " Hz, picture " << number;
            }
            EXPECT_EQ(time_of.size(),
                      static_cast<std::size_t>(std::ceil(last) - std::floor(10.0 + phase)));
        }
    }
}

TEST(MotionShares, EdgesOfTheClock) {
    EXPECT_EQ(motion::picture_shares({5.0, 5.0}, {}), 0U) << "an empty span";
    EXPECT_EQ(motion::picture_shares({6.0, 5.0}, {}), 0U) << "a backward span";
    const std::vector<PictureShare> start = shares_of({-1.5, 1.25});
    ASSERT_EQ(start.size(), 2U) << "nothing before time 0";
    EXPECT_EQ(start[0].picture, 0U);
    EXPECT_EQ(start[0].periods, 1.0);
    EXPECT_EQ(start[1].periods, 0.25);
    // A span longer than `out` still says how many there are.
    std::array<PictureShare, 2> two{};
    EXPECT_EQ(motion::picture_shares({3.5, 9.0}, two), 6U);
    EXPECT_EQ(two[1].picture, 4U);
}

// At the retrace rate, or a whole multiple of it in step, every span lies within one picture:
// its weight is exactly 1.
TEST(MotionShares, TheRetraceRateAndItsMultiplesGiveWholePictures) {
    for (const int multiple : {1, 2, 3, 4}) {
        const double step = 1.0 / multiple;
        for (int refresh = 0; refresh < 400; ++refresh) {
            const Span span{1.0 + refresh * step, 1.0 + (refresh + 1) * step};
            const std::vector<PictureShare> shares = shares_of(span);
            ASSERT_EQ(shares.size(), 1U) << multiple << "x, refresh " << refresh;
            EXPECT_EQ(shares[0].picture, 1U + static_cast<unsigned>(refresh / multiple));
            std::array<double, 1> weight{};
            motion::share_weights(std::array{shares[0].periods}, weight);
            EXPECT_EQ(weight[0], 1.0);
        }
    }
}

// A pixel that keeps its colour through the span comes out as the DAC's colour, exactly, for
// every level and every mix of times: the band's still parts, the black, each level of the fade.
TEST(MotionLight, StillPixelsKeepTheirDacColour) {
    const std::vector<std::vector<double>> mixes = {
        {1.0}, {0.3, 0.7}, {0.168, 1.0, 0.0001}, {1e-9, 1.0, 1.0, 0.999}, {0.5, 0.5}};
    for (int level = 0; level < 64; ++level) {
        for (const std::vector<double>& periods : mixes) {
            std::vector<double> weights(periods.size());
            motion::share_weights(periods, weights);
            const std::vector<std::uint8_t> levels(periods.size(),
                                                   static_cast<std::uint8_t>(level));
            EXPECT_EQ(crt::encode_light(motion::blended_level_light(weights, levels)),
                      widen_dac_level(static_cast<std::uint8_t>(level)))
                << "level " << level << " over " << periods.size();
        }
    }
}

// The intro's own pictures, kept: the band among the stars, and the fade after Esc at 400.
const std::map<std::uint64_t, StoredPicture>& intro_pictures() {
    static const auto run =
        test_support::run_intro_keeping(test_support::pictures_in({300, 301, 302, 420, 421}), 400);
    return run.pictures;
}

std::vector<Picture> views(std::initializer_list<std::uint64_t> numbers) {
    std::vector<Picture> pictures;
    for (const std::uint64_t number : numbers) {
        pictures.push_back(intro_pictures().at(number).view());
    }
    return pictures;
}

// One picture filling the span is today's picture, byte for byte; so is a span over several
// pictures wherever they agree (the fade changes the DAC between pictures, so there the blend
// is of two colours and lies between them).
TEST(MotionLight, BlendsAreTodaysPicturesWhereTheyAgree) {
    auto light = std::make_unique<motion::SpanLight>();
    for (const std::uint64_t number : {300, 420}) {
        const Picture picture = intro_pictures().at(number).view();
        motion::blend_span_light(std::array{picture}, std::array{0.37}, *light);
        DacColours colours;
        colours.update(picture);
        for (std::size_t pixel = 0; pixel < frame_buffer_size; ++pixel) {
            ASSERT_EQ(motion::span_colour(*light, pixel), colours.rgb(picture.pixels[pixel]))
                << "picture " << number << ", pixel " << pixel;
        }
    }
    for (const auto& numbers : {views({300, 301, 302}), views({420, 421})}) {
        motion::blend_span_light(numbers, std::array{0.2, 1.0, 0.3}, *light);
        std::vector<DacColours> colours(numbers.size());
        int mixed = 0;
        for (std::size_t at = 0; at < numbers.size(); ++at) {
            colours[at].update(numbers[at]);
        }
        for (std::size_t pixel = 0; pixel < frame_buffer_size; ++pixel) {
            const Rgb blended = motion::span_colour(*light, pixel);
            bool same = true;
            for (std::size_t at = 1; at < numbers.size(); ++at) {
                same = same && colours[at].rgb(numbers[at].pixels[pixel]) ==
                                   colours[0].rgb(numbers[0].pixels[pixel]);
            }
            if (same) {
                ASSERT_EQ(blended, colours[0].rgb(numbers[0].pixels[pixel])) << pixel;
                continue;
            }
            ++mixed;
            const auto between = [&](auto channel) {
                std::uint8_t low = 255;
                std::uint8_t high = 0;
                for (std::size_t at = 0; at < numbers.size(); ++at) {
                    const std::uint8_t value = channel(colours[at].rgb(numbers[at].pixels[pixel]));
                    low = std::min(low, value);
                    high = std::max(high, value);
                }
                const std::uint8_t value = channel(blended);
                return low <= value && value <= high;
            };
            ASSERT_TRUE(between([](Rgb c) { return c.r; }) && between([](Rgb c) { return c.g; }) &&
                        between([](Rgb c) { return c.b; }))
                << pixel;
        }
        EXPECT_GT(mixed, 100) << "the stars and the band move, the fade dims";
    }
}

// Light adds: half of a lit pixel's time on screen gives half its light, not half its level.
TEST(MotionLight, MixesLightNotLevels) {
    StoredPicture lit;
    lit.pixels.fill(1);
    lit.dac[3] = lit.dac[4] = lit.dac[5] = 63;
    StoredPicture dark;
    auto light = std::make_unique<motion::SpanLight>();
    motion::blend_span_light(std::array{lit.view(), dark.view()}, std::array{0.5, 0.5}, *light);
    EXPECT_FLOAT_EQ(light->light(0, 1), 0.5F);
    EXPECT_EQ(motion::span_colour(*light, 0).g, crt::encode_light(0.5));
    EXPECT_EQ(crt::encode_light(0.5), 186) << "255 x 0.5^(1/2.2), brighter than the mean level";
}

// The crt look over one picture's span is the look of that picture.
TEST(MotionLight, TheCrtLookOverOnePictureIsThePicturesLook) {
    const StoredPicture& stored = intro_pictures().at(300);
    auto light = std::make_unique<motion::SpanLight>();
    motion::blend_span_light(std::array{stored.view()}, std::array{1.0}, *light);
    auto from_span = std::make_unique<crt::SourceLight>();
    auto from_picture = std::make_unique<crt::SourceLight>();
    crt::compute_source_light(*light, *from_span);
    crt::compute_source_light(stored.pixels, stored.dac, *from_picture);
    for (int row = 0; row < screen_height; ++row) {
        for (int column = 0; column < screen_width; ++column) {
            for (int channel = 0; channel < 3; ++channel) {
                ASSERT_EQ(from_span->light(channel, row, column),
                          from_picture->light(channel, row, column));
                ASSERT_EQ(from_span->glow(channel, row, column),
                          from_picture->glow(channel, row, column));
            }
        }
    }
}

TEST(MotionChoice, SmoothWhereTheRateIsKnownAndMissesTheRetraces) {
    using motion::chosen_motion;
    struct Case {
        std::optional<Motion> asked;
        std::optional<double> hz;
        bool vsync;
        Motion chosen;
    };
    const Case cases[] = {
        {std::nullopt, 60.0, true, Motion::smooth},
        {std::nullopt, 59.94, true, Motion::smooth},
        {std::nullopt, 75.0, true, Motion::smooth},
        {std::nullopt, 144.0, true, Motion::smooth},
        {std::nullopt, 165.0, true, Motion::smooth},
        {std::nullopt, 35.0, true, Motion::smooth},   // half the rate is no whole multiple
        {std::nullopt, 70.0, true, Motion::exact},    // 0.12 % off
        {std::nullopt, 70.086, true, Motion::exact},  //
        {std::nullopt, 140.0, true, Motion::exact},   // twice, 0.12 % off
        {std::nullopt, 70.086 * 1.0049, true, Motion::exact},
        {std::nullopt, 70.086 * 1.0051, true, Motion::smooth},
        {std::nullopt, 70.086 * 3 * 0.9949, true, Motion::smooth},
        {std::nullopt, 60.0, false, Motion::exact},         // variable refresh
        {std::nullopt, std::nullopt, true, Motion::exact},  // a rate nobody knows
        {std::nullopt, 0.0, true, Motion::exact},
        {Motion::exact, 60.0, true, Motion::exact},
        {Motion::smooth, 70.086, true, Motion::smooth},
        {Motion::smooth, std::nullopt, false, Motion::smooth},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chosen_motion(c.asked, c.hz, c.vsync), c.chosen)
            << c.hz.value_or(-1) << " Hz, vsync " << c.vsync;
    }
}

}  // namespace
