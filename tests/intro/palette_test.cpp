// SPDX-License-Identifier: GPL-2.0-or-later
// The saved palette and the fade to black.
#include <gtest/gtest.h>

#include <algorithm>

#include "intro/fake_platform.h"
#include "intro/palette/palette.h"

namespace {

TEST(Palette, StartPaletteLoadsEntries0To22AndLeavesTheRest) {
    reset();
    fake().dac.fill(7);
    load_start_palette();
    EXPECT_EQ(fake().dac[2 * 3], 52);  // the font's bright red
    EXPECT_EQ(fake().dac[6 * 3], 45);  // the nearest star shade
    EXPECT_EQ(fake().dac[20 * 3 + 2], 3);
    EXPECT_EQ(fake().dac[22 * 3 + 2], 0);
    EXPECT_EQ(fake().dac[23 * 3], 7);
}

TEST(Palette, SaveKeepsSixBitsOfEveryComponentWithInterruptsMasked) {
    reset();
    for (std::size_t i = 0; i < dac_components; ++i) {
        fake().dac[i] = static_cast<std::uint8_t>(i % 64);
    }
    mask_interrupts();  // as at start-up; save must still end with interrupts enabled
    save_palette();
    for (std::size_t i = 0; i < dac_components; ++i) {
        ASSERT_EQ(dac_image.components[i], i % 64) << i;  // the fake's reads carry junk bits
    }
    const auto& calls = fake().calls;
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].call, Call::mask_interrupts);
    EXPECT_EQ(calls[2].call, Call::read_dac);
    EXPECT_EQ(calls[3].call, Call::unmask_interrupts);
    EXPECT_TRUE(fake().interrupts_enabled);
}

TEST(Palette, FadeStepKWritesEachSavedComponentLessKDownToZero) {
    reset();
    const std::uint8_t levels[] = {63, 1, 0, 32, 62, 2};
    for (std::size_t i = 0; i < dac_components; ++i) {
        fake().dac[i] = levels[i % 6];
    }
    save_palette();
    fade_out();
    ASSERT_EQ(fake().dac_writes.size(), 64u);
    ASSERT_EQ(fake().count(Call::wait_vertical_retrace), 64u);
    for (int step = 1; step <= 64; ++step) {
        const auto& written = fake().dac_writes[static_cast<std::size_t>(step - 1)];
        for (std::size_t i = 0; i < dac_components; ++i) {
            ASSERT_EQ(written[i], std::max(0, levels[i % 6] - step)) << "step " << step;
        }
    }
    EXPECT_TRUE(std::all_of(std::begin(dac_image.components), std::end(dac_image.components),
                            [](std::uint8_t v) { return v == 0; }));
}

TEST(Palette, FadeDimsBeforeItsFirstWaitAndWritesAfterEach) {
    reset();
    save_palette();
    fade_out();
    std::vector<Call> order;
    for (const CallRecord& r : fake().calls) {
        order.push_back(r.call);
    }
    // save: cli, read, sti; fade: cli, 64 x (retrace, write), sti
    ASSERT_EQ(order.size(), 3u + 2u + 128u);
    EXPECT_EQ(order[3], Call::mask_interrupts);
    for (std::size_t step = 0; step < 64; ++step) {
        EXPECT_EQ(order[4 + 2 * step], Call::wait_vertical_retrace);
        EXPECT_EQ(order[5 + 2 * step], Call::write_dac);
    }
    EXPECT_EQ(order.back(), Call::unmask_interrupts);
}

}  // namespace
