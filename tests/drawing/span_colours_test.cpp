// SPDX-License-Identifier: GPL-2.0-or-later
// The window's blended colours of a span are the definition's (motion::blend_span_light and
// motion::span_colour) to the byte, on the intro's own pictures, the fade's included, and what
// they mark as changed is exactly what changed since the last span.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drawing/span_definition.h"
#include "host/drawing/span_colours.h"
#include "host/drawing/span_pictures.h"
#include "host/look/motion_light.h"
#include "platform/emulated/vga_timing.h"
#include "support/intro_run.h"

namespace {

constexpr std::uint64_t loop_frames = 200;  // then the fade: a new DAC every picture

const test_support::KeptRun& run() {
    static const test_support::KeptRun kept = test_support::run_intro_keeping(
        test_support::pictures_up_to(loop_frames + 40), loop_frames);
    return kept;
}

// Refreshes of `hz` from the intro clock's `start`, each span drawn and held to the definition.
void check_refreshes(double hz, double start, int refreshes) {
    PictureHistory history;
    std::uint64_t added = 0;
    SpanColours colours;
    std::vector<std::uint32_t> before;
    const double length = retrace_hz / hz;
    for (int refresh = 0; refresh < refreshes; ++refresh) {
        const motion::Span span{start + refresh * length, start + (refresh + 1) * length};
        while (added < static_cast<std::uint64_t>(span.end) + 1) {
            history.add(run().pictures.at(++added));
        }
        const SpanPictures pictures = span_pictures(history, span);
        ASSERT_GT(pictures.count, 0U);
        const bool whole = colours.set(pictures);
        const std::vector<std::uint32_t> expected = drawing_checks::span_definition(pictures);
        int wrong = 0;
        for (std::size_t pixel = 0; pixel < frame_buffer_size; ++pixel) {
            const bool changed = before.empty() || before[pixel] != expected[pixel];
            if (colours.argb()[pixel] != expected[pixel] && wrong++ < 3) {
                ADD_FAILURE() << hz << " Hz, span " << span.begin << ", pixel " << pixel << ": "
                              << std::hex << colours.argb()[pixel] << " instead of "
                              << expected[pixel];
            }
            if (!whole && (colours.changed()[pixel] != 0) != changed && wrong++ < 3) {
                ADD_FAILURE() << hz << " Hz, span " << span.begin << ", pixel " << pixel
                              << (changed ? " changed unmarked" : " marked unchanged");
            }
        }
        before = expected;
    }
}

TEST(SpanColours, AreTheDefinitionsColoursAndMarkWhatChanged) {
    struct Case {
        double hz;
        double start;  // on the intro's clock
        int refreshes;
    };
    const Case cases[] = {
        {60.0, 20.25, 40},     // the band and the stars, one or two pictures a refresh
        {144.0, 30.0, 60},     // a picture over two or three refreshes
        {24.0, 40.5, 20},      // up to four pictures a refresh
        {59.94, 190.0, 40},    // into the fade, a DAC of its own every picture
        {retrace_hz, 50, 20},  // in step: each refresh one whole picture
    };
    for (const Case& c : cases) {
        check_refreshes(c.hz, c.start, c.refreshes);
    }
}

TEST(SpanColours, InStepWithTheRetracesArePicturesOwnColours) {
    PictureHistory history;
    for (std::uint64_t number = 60; number <= 62; ++number) {
        history.add(run().pictures.at(number));
    }
    SpanColours colours;
    colours.set(span_pictures(history, {61, 62}));
    DacColours dac;
    const StoredPicture& picture = run().pictures.at(61);
    dac.update(picture);
    for (std::size_t pixel = 0; pixel < frame_buffer_size; ++pixel) {
        ASSERT_EQ(colours.argb()[pixel], dac.argb(picture.pixels[pixel])) << pixel;
    }
}

TEST(SpanPictures, AMissingPictureGivesItsTimeToTheNearestKeptOne) {
    PictureHistory history;
    for (std::uint64_t number = 10; number <= 12; ++number) {
        history.add(run().pictures.at(number));
    }
    struct Case {
        motion::Span span;
        std::vector<std::uint64_t> numbers;
        std::vector<double> periods;
        std::size_t missing;
    };
    const Case cases[] = {
        {{10.5, 11.75}, {10, 11}, {0.5, 0.75}, 0},
        {{9.5, 10.5}, {10}, {1.0}, 1},     // 9 is gone: 10 stands for it
        {{12.25, 13.5}, {12}, {1.25}, 1},  // 13 is still to come
        {{8.5, 10.25}, {10}, {1.75}, 2},   // 8 and 9 gone
        {{20.0, 21.0}, {12}, {1.0}, 1},    // nothing of it kept: the newest stands in
    };
    for (const Case& c : cases) {
        std::size_t missing = 0;
        const SpanPictures found = span_pictures(history, c.span, &missing);
        ASSERT_EQ(found.count, c.numbers.size()) << c.span.begin;
        for (std::size_t at = 0; at < found.count; ++at) {
            EXPECT_EQ(found.pictures[at]->number, c.numbers[at]) << c.span.begin;
            EXPECT_DOUBLE_EQ(found.periods[at], c.periods[at]) << c.span.begin;
        }
        EXPECT_EQ(missing, c.missing) << c.span.begin;
    }
}

}  // namespace
