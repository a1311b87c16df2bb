// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look's model, and the processor's tables against it on the intro's own pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/look/crt_model.h"
#include "host/look/crt_scaler.h"
#include "host/look/crt_shader.h"
#include "support/intro_run.h"

namespace {

// A picture of one colour, entry 1 of the DAC at `level` on all three channels.
StoredPicture flat_picture(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    StoredPicture picture;
    picture.number = 1;
    picture.pixels.fill(1);
    picture.dac[3] = red;
    picture.dac[4] = green;
    picture.dac[5] = blue;
    picture.dac_version = 1;
    return picture;
}

std::unique_ptr<crt::SourceLight> source_of(const StoredPicture& picture) {
    auto source = std::make_unique<crt::SourceLight>();
    crt::compute_source_light(picture.pixels, picture.dac, *source);
    return source;
}

// The intro's pictures the look is checked on: the band among the stars, and the fade.
const std::map<std::uint64_t, StoredPicture>& intro_pictures() {
    static const auto run =
        test_support::run_intro_keeping(test_support::pictures_in({300, 420}), 400);
    return run.pictures;
}

TEST(CrtModel, FadesFromPlainPixelsBelowThreeDevicePixelsALine) {
    EXPECT_EQ(crt::look_strength(400), 0.0);
    EXPECT_EQ(crt::look_strength(720), 0.0);   // 1.8 a line
    EXPECT_EQ(crt::look_strength(800), 0.0);   // 2: where the fade begins
    EXPECT_EQ(crt::look_strength(1200), 1.0);  // 3
    EXPECT_EQ(crt::look_strength(2160), 1.0);
    double before = 0;
    for (int height = 800; height <= 1200; height += 8) {
        const double strength = crt::look_strength(height);
        EXPECT_GE(strength, before) << height;
        EXPECT_LE(strength - before, 0.05) << "a step at " << height;
        before = strength;
    }
}

// With the beams and mask faded out, a flat field of every level is the DAC's own colour (the
// glow of a flat field is the field), so a small window shows exactly the sharp colours.
TEST(CrtModel, PlainPixelsAreTheDacsColours) {
    for (std::uint8_t level = 0; level < 64; ++level) {
        const auto source =
            source_of(flat_picture(level, level, static_cast<std::uint8_t>(63 - level)));
        for (const int y : {100, 300, 359}) {
            const Rgb pixel = crt::crt_pixel(*source, 640, 480, 321, y);
            EXPECT_EQ(pixel, (Rgb{widen_dac_level(level), widen_dac_level(level),
                                  widen_dac_level(static_cast<std::uint8_t>(63 - level))}))
                << int{level} << " at " << y;
        }
    }
}

// At full strength a flat field keeps its mean light (below clipping), the gap between two
// lines is darker than the lines, and relatively darker where the field is dim.
TEST(CrtModel, BeamsKeepTheLightAndTheirGapsNarrowWhenBright) {
    const int height = 1600;  // four device rows a line
    const int width = 1200;
    double gap_share[2] = {};
    for (const std::uint8_t level : {std::uint8_t{20}, std::uint8_t{40}}) {
        const auto source = source_of(flat_picture(level, level, level));
        double sum = 0;
        double lightest = 0;
        double darkest = 1;
        for (int y = 800; y < 800 + 8; ++y) {  // one row: two lines
            double row = 0;
            for (int x = 600; x < 600 + crt::mask_period; ++x) {
                const Rgb pixel = crt::crt_pixel(*source, width, height, x, y);
                for (const std::uint8_t c : {pixel.r, pixel.g, pixel.b}) {
                    row += std::pow(c / 255.0, crt::light_gamma);
                }
            }
            row /= 3 * crt::mask_period;
            sum += row;
            lightest = std::max(lightest, row);
            darkest = std::min(darkest, row);
        }
        EXPECT_NEAR(sum / 8, crt::level_light(level), 0.02 * crt::level_light(level) + 0.002)
            << int{level};
        EXPECT_LT(darkest, 0.8 * lightest) << int{level};
        gap_share[level == 40] = darkest / lightest;
    }
    EXPECT_LT(gap_share[0], gap_share[1]);
}

// A lone lit pixel glows into its eight neighbours and no further.
TEST(CrtModel, GlowReachesTheNeighboursOnly) {
    StoredPicture picture = flat_picture(0, 0, 0);
    picture.dac[6] = picture.dac[7] = picture.dac[8] = 63;
    picture.pixels[100 * screen_width + 160] = 2;
    const auto source = source_of(picture);
    EXPECT_GT(crt::crt_pixel(*source, 640, 480, 2 * 161 + 1, 240 + 3).r, 0);  // right, below
    EXPECT_EQ(crt::crt_pixel(*source, 640, 480, 2 * 162 + 1, 240 + 1).r, 0);  // two across
    EXPECT_EQ(crt::crt_pixel(*source, 640, 480, 2 * 160, 240 - 4).r, 0);      // two above
}

// The shaders keep the light a device row takes from a picture column under a headroom in an
// 8-bit texture: the brightest the model can make (white everywhere, its glow white too, at
// every strength of the look) must fit under it, or bright lines would be clipped before the
// mask.
TEST(CrtModel, ABrightLinesLightFitsUnderTheShadersHeadroom) {
    double brightest = 0;
    for (const int height : {720, 850, 1000, 1080, 1200, 1600, 2160, 4321, 16384}) {
        const double strength = crt::look_strength(height);
        // Device rows over three picture rows in the middle, beams from both sides reaching them.
        for (int y = height / 2; y < height / 2 + 3 * height / screen_height; ++y) {
            const crt::Extent lines = crt::device_row_lines(y, height);
            const int first = crt::first_source_row(lines);
            double light = 0;
            for (int row = first; row < first + crt::rows_per_device_row; ++row) {
                light += (1.0 - crt::glow_share) * crt::row_light(1.0, row, lines, strength) +
                         crt::glow_share * crt::row_cover(row, lines);
            }
            brightest = std::max(brightest, light);
        }
    }
    EXPECT_LE(brightest, lines_headroom);
    EXPECT_GT(brightest, 1.0) << "bright lines pass 1, which the headroom is for";
}

struct Size {
    int width, height;
};

// The tables give the model's colours within 2 levels of 255 at every size class: plain (small
// windows), fading, and full strength; one in five rows of each picture, every column.
TEST(CrtScaler, GivesTheModelsColours) {
    constexpr int tolerance = 2;
    for (const auto& [number, picture] : intro_pictures()) {
        const auto source = source_of(picture);
        for (const Size size :
             {Size{266, 200}, Size{960, 720}, Size{1440, 1080}, Size{1600, 1200}}) {
            CrtScaler scaler;
            scaler.set_size(size.width, size.height);
            std::vector<std::uint32_t> out(static_cast<std::size_t>(size.width) *
                                           static_cast<std::size_t>(size.height));
            scaler.scale(picture.pixels, picture.dac, out.data(),
                         static_cast<std::size_t>(size.width) * 4);
            int worst = 0;
            for (int y = 0; y < size.height; y += 5) {
                for (int x = 0; x < size.width; ++x) {
                    const Rgb want = crt::crt_pixel(*source, size.width, size.height, x, y);
                    const std::uint32_t got =
                        out[static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width) +
                            static_cast<std::size_t>(x)];
                    worst =
                        std::max({worst, std::abs(int{want.r} - static_cast<int>(got >> 16 & 255)),
                                  std::abs(int{want.g} - static_cast<int>(got >> 8 & 255)),
                                  std::abs(int{want.b} - static_cast<int>(got & 255))});
                }
            }
            EXPECT_LE(worst, tolerance)
                << "picture " << number << " at " << size.width << " x " << size.height;
        }
    }
}

// Any part drawn alone has the colours the whole picture has there, and a changed picture
// pixel changes device pixels only within its reach.
TEST(CrtScaler, DrawsAnyPartAloneAndChangesOnlyWithinReach) {
    const StoredPicture& picture = intro_pictures().at(300);
    for (const Size size : {Size{960, 720}, Size{1440, 1080}, Size{1600, 1200}}) {
        CrtScaler scaler;
        scaler.set_size(size.width, size.height);
        const auto pitch = static_cast<std::size_t>(size.width) * 4;
        std::vector<std::uint32_t> whole(static_cast<std::size_t>(size.width * size.height));
        scaler.scale(picture.pixels, picture.dac, whole.data(), pitch);

        const CrtScaler::Area area{size.width / 3 + 1, size.height / 2 - 7, 101, 53};
        std::vector<std::uint32_t> part(static_cast<std::size_t>(area.w * area.h));
        scaler.scale_area(picture.pixels, picture.dac, part.data(),
                          static_cast<std::size_t>(area.w) * 4, area);
        for (int y = 0; y < area.h; ++y) {
            for (int x = 0; x < area.w; ++x) {
                ASSERT_EQ(part[static_cast<std::size_t>(y * area.w + x)],
                          whole[static_cast<std::size_t>((area.y + y) * size.width + area.x + x)])
                    << size.width << " x " << size.height << " at " << x << ", " << y;
            }
        }

        StoredPicture changed = picture;
        constexpr int column = 123;
        constexpr int row = 77;
        changed.pixels[row * screen_width + column] ^= 0x5A;
        std::vector<std::uint32_t> after(whole.size());
        scaler.scale(changed.pixels, changed.dac, after.data(), pitch);
        const CrtScaler::Reach across = scaler.column_reach()[column];
        const CrtScaler::Reach down = scaler.row_reach()[row];
        int differing = 0;
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                const auto at = static_cast<std::size_t>(y * size.width + x);
                if (after[at] != whole[at]) {
                    ++differing;
                    ASSERT_TRUE(x >= across.begin && x < across.end && y >= down.begin &&
                                y < down.end)
                        << size.width << " x " << size.height << " at " << x << ", " << y;
                }
            }
        }
        EXPECT_GT(differing, 0);
    }
}

// One scaler taken through sizes and pictures, from the beams faded out to full strength and
// back, draws each as a new one would: nothing of the last size or picture stays behind. A
// copy shares the size's tables and keeps drawing its own size when the original changes.
TEST(CrtScaler, ANewSizeOrPictureLeavesNothingOfTheLast) {
    struct Step {
        Size size;
        std::uint64_t picture;
    };
    const Step steps[] = {{{960, 720}, 300},   {{960, 720}, 420},   {{1600, 1200}, 420},
                          {{1600, 1200}, 300}, {{1440, 1080}, 300}, {{266, 200}, 420},
                          {{960, 720}, 300}};
    const auto drawn = [](CrtScaler& scaler, const StoredPicture& picture) {
        std::vector<std::uint32_t> words(static_cast<std::size_t>(scaler.width()) *
                                         static_cast<std::size_t>(scaler.height()));
        scaler.scale(picture.pixels, picture.dac, words.data(),
                     static_cast<std::size_t>(scaler.width()) * 4);
        return words;
    };
    // Where two drawings first differ (words, row after row), or -1: not all of both printed.
    const auto first_difference = [](const std::vector<std::uint32_t>& one,
                                     const std::vector<std::uint32_t>& other) {
        const auto [at, _] = std::mismatch(one.begin(), one.end(), other.begin(), other.end());
        return at == one.end() && one.size() == other.size() ? -1 : at - one.begin();
    };
    CrtScaler scaler;
    CrtScaler copy;
    std::vector<std::uint32_t> copy_drew;
    for (const Step& step : steps) {
        const StoredPicture& picture = intro_pictures().at(step.picture);
        scaler.set_size(step.size.width, step.size.height);
        const std::vector<std::uint32_t> words = drawn(scaler, picture);
        CrtScaler fresh;
        fresh.set_size(step.size.width, step.size.height);
        EXPECT_EQ(first_difference(words, drawn(fresh, picture)), -1)
            << "picture " << step.picture << " at " << step.size.width << " x " << step.size.height;
        if (copy_drew.empty()) {
            copy = scaler;
            copy_drew = drawn(copy, picture);
        }
    }
    EXPECT_EQ(copy.width(), steps[0].size.width);
    EXPECT_EQ(first_difference(drawn(copy, intro_pictures().at(steps[0].picture)), copy_drew), -1);
}

}  // namespace
