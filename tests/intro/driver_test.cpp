// SPDX-License-Identifier: GPL-2.0-or-later
// The order of the intro's start-up, frame loop and exit, as the platform sees it.
#include <gtest/gtest.h>

#include <vector>

#include "intro/fake_platform.h"

namespace {

constexpr std::uint8_t esc_pressed = 1;
constexpr std::uint8_t esc_released = 129;

// The calls of a run with frame-buffer traffic folded: each frame's 18 slice writes and band
// move show as one "scroll", each run of star pixels as one "stars".
std::vector<std::string> outline() {
    std::vector<std::string> out;
    for (const CallRecord& r : fake().calls) {
        std::string step;
        switch (r.call) {
            case Call::set_video_mode:
                step = "mode " + std::to_string(r.a);
                break;
            case Call::set_dac_block:
                step = "dac block " + std::to_string(r.a) + "+" + std::to_string(r.b);
                break;
            case Call::read_dac:
                step = "read dac " + std::to_string(r.a) + "+" + std::to_string(r.b);
                break;
            case Call::write_dac:
                step = "write dac " + std::to_string(r.a) + "+" + std::to_string(r.b);
                break;
            case Call::wait_vertical_retrace:
                step = "retrace";
                break;
            case Call::read_scan_code:
                step = "key";
                break;
            case Call::print_dollar_string:
                step = "print";
                break;
            case Call::terminate:
                step = "terminate " + std::to_string(r.a);
                break;
            case Call::mask_interrupts:
                step = "cli";
                break;
            case Call::unmask_interrupts:
                step = "sti";
                break;
            case Call::frame_buffer_write:
                // Slice writes land in columns 0..1 of rows 91..99; stars never do.
                step = (r.a >= 29120 && r.a < 32000 && r.a % 320 < 2) ? "scroll" : "stars";
                break;
            case Call::frame_buffer_move:
                step = "scroll";
                break;
        }
        if (out.empty() || out.back() != step || (step != "scroll" && step != "stars")) {
            out.push_back(step);
        }
    }
    return out;
}

std::vector<std::string> expected_outline(int frames) {
    std::vector<std::string> out = {"cli", "mode 19",        "dac block 0+23",
                                    "cli", "read dac 0+768", "sti"};
    for (int frame = 0; frame < frames; ++frame) {
        out.insert(out.end(), {"scroll", "retrace", "stars", "key"});
    }
    out.emplace_back("cli");
    for (int step = 0; step < 64; ++step) {
        out.insert(out.end(), {"retrace", "write dac 0+768"});
    }
    out.insert(out.end(), {"sti", "mode 3", "print", "terminate 0"});
    return out;
}

TEST(Intro, RunsStartUpThenOneFramePerPassThenTheExitInOrder) {
    for (int frames : {1, 2, 5}) {
        reset();
        fake().scan_code_at = [frames](int sample) {
            return sample >= frames ? esc_pressed : std::uint8_t{0x1C};
        };
        EXPECT_EQ(run_intro_on_fake(), 0);
        EXPECT_EQ(outline(), expected_outline(frames)) << frames << " frames";
    }
}

TEST(Intro, EscHeldFromTheStartEndsAfterOneCompleteFrame) {
    reset();
    fake().scan_code_at = [](int) { return esc_pressed; };
    EXPECT_EQ(run_intro_on_fake(), 0);
    EXPECT_EQ(outline(), expected_outline(1));
    EXPECT_EQ(fake().samples, 1);
}

TEST(Intro, OnlyEscPressedEndsTheLoop) {
    // Esc released (129), or Esc followed by another key before the sample, leaves the port
    // holding something other than 1.
    reset();
    const std::vector<std::uint8_t> port = {esc_released, 0x39, esc_released,
                                            0xB9,         0x9C, esc_pressed};
    fake().scan_code_at = [&port](int sample) {
        return port[static_cast<std::size_t>(sample - 1)];
    };
    EXPECT_EQ(run_intro_on_fake(), 0);
    EXPECT_EQ(fake().samples, 6);
    EXPECT_EQ(fake().count(Call::read_scan_code), 6u);
    EXPECT_EQ(fake().count(Call::wait_vertical_retrace), 6u + 64u);
}

TEST(Intro, CreditIsPrintedOnTheTextScreen) {
    reset();
    fake().scan_code_at = [](int) { return esc_pressed; };
    run_intro_on_fake();
    EXPECT_EQ(fake().console, "\r\nCode by Tolvane.\r\n");
    const auto& calls = fake().calls;
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[calls.size() - 3].call, Call::set_video_mode);
    EXPECT_EQ(calls[calls.size() - 3].a, video_mode_text);
    EXPECT_EQ(calls[calls.size() - 2].call, Call::print_dollar_string);
}

TEST(Intro, InterruptsAreServedDuringTheLoopButNotDuringTheFade) {
    reset();
    fake().scan_code_at = [](int sample) { return sample == 3 ? esc_pressed : std::uint8_t{0}; };
    run_intro_on_fake();
    std::vector<bool> expected(3, true);
    expected.insert(expected.end(), 64, false);
    EXPECT_EQ(fake().interrupts_at_retrace, expected);
    EXPECT_TRUE(fake().interrupts_enabled);
}

}  // namespace
