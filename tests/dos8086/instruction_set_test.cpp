// SPDX-License-Identifier: GPL-2.0-or-later
// INTRO.COM on Unicorn's x86 core: every instruction it executes over 800 frames and the fade
// is one an 8086 has, its pictures equal the emulated PC's, the interrupt flag is masked exactly
// where the intro masks it, and the BIOS keyboard buffer is empty when it ends; on a display
// without mode 13h it says so and leaves the display alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "instruction_classes.h"
#include "intro/driver/intro.h"
#include "intro/palette/palette.h"
#include "platform/display_check.h"
#include "support/intro_run.h"
#include "unicorn_pc.h"

namespace {

using test_support::KeptRun;
using test_support::pictures_in;
using test_support::run_intro_keeping;

constexpr std::uint64_t loop_frames = 800;
constexpr std::uint64_t all_pictures = loop_frames + fade_steps;
constexpr std::uint64_t instruction_limit = 100'000'000;
const std::set<std::uint64_t> compared_pictures = {1, 2, 250, 800, 801, 832, 864};

std::vector<std::uint8_t> read_program(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Dump = std::vector<std::uint8_t>;  // 64000 pixels, then the 768 DAC components

Dump dump_of(std::span<const std::uint8_t> pixels, std::span<const std::uint8_t> dac) {
    Dump dump(pixels.begin(), pixels.end());
    dump.insert(dump.end(), dac.begin(), dac.end());
    return dump;
}

struct Refused {
    std::uint16_t ip;
    std::string why;
};

// One run of a program, keeping each refused instruction once, in the order first executed.
struct WatchedRun {
    std::vector<Refused> refused;
    std::vector<std::uint8_t> modes_set;
    std::map<std::uint64_t, Dump> dumps;
    int exit_code = -1;
    std::string console;
    std::uint64_t retraces = 0;
    std::size_t keys_left = 0;
    std::vector<std::string> flag_faults;
};

WatchedRun watch(const std::string& path, std::uint64_t escape_sample,
                 std::vector<std::uint16_t> keys,
                 std::optional<std::uint8_t> display_code = display_vga_colour) {
    UnicornPc pc(read_program(path), escape_sample);
    pc.display_code = display_code;
    WatchedRun run;
    std::set<std::uint16_t> seen;
    pc.on_instruction = [&](std::uint16_t ip, std::span<const std::uint8_t> bytes) {
        if (seen.insert(ip).second) {
            if (auto why = missing_on_8086(bytes)) {
                run.refused.push_back({ip, *why});
            }
        }
    };
    pc.on_retrace = [&](std::uint64_t number, std::span<const std::uint8_t> pixels,
                        std::span<const std::uint8_t> dac) {
        if (compared_pictures.contains(number)) {
            run.dumps[number] = dump_of(pixels, dac);
        }
    };
    pc.bios_keys().assign(keys.begin(), keys.end());
    run.exit_code = pc.run(instruction_limit);
    run.console = pc.console();
    run.retraces = pc.retraces();
    run.keys_left = pc.bios_keys().size();
    run.flag_faults = pc.interrupt_flag_faults();
    run.modes_set = pc.modes_set();
    return run;
}

TEST(InstructionClasses, RefusesWhatThe186And386AddedAndPassesThe8086s) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* refused;  // a part of the reason, or nullptr for an 8086 instruction
    };
    const std::vector<Case> cases = {
        {{0x68, 0x34, 0x12}, "push immediate"},
        {{0x6A, 0x01}, "push immediate"},
        {{0xC1, 0xE0, 0x04}, "immediate count"},
        {{0xC0, 0xE8, 0x02}, "immediate count"},
        {{0x60}, "pusha"},
        {{0xC8, 0x00, 0x00, 0x00}, "enter"},
        {{0x6B, 0xC3, 0x03}, "imul"},
        {{0xF3, 0x6E}, "ins/outs"},  // rep outsb
        {{0x62, 0x07}, "bound"},
        {{0x0F, 0xB6, 0xC3}, "0Fh"},
        {{0x66, 0x31, 0xC0}, "operand-size"},
        {{0x67, 0x8A, 0x03}, "address-size"},
        {{0x26, 0x64, 0x8A, 0x07}, "FS/GS"},  // a 386 prefix behind an 8086 one
        {{0xD9, 0xE8}, "coprocessor"},
        {{0xF3, 0xA5}, nullptr},              // rep movsw
        {{0x26, 0xC6, 0x05, 0x00}, nullptr},  // mov byte [es:di], 0
        {{0xF7, 0xFB}, nullptr},              // idiv bx
        {{0xD1, 0xE0}, nullptr},              // shl ax, 1
        {{0xD3, 0xE0}, nullptr},              // shl ax, cl
        {{0x99}, nullptr},                    // cwd
        {{0xE4, 0x60}, nullptr},              // in al, 60h
        {{0xCD, 0x21}, nullptr},              // int 21h
    };
    for (const Case& c : cases) {
        const auto why = missing_on_8086(c.bytes);
        if (c.refused == nullptr) {
            EXPECT_FALSE(why.has_value()) << "opcode " << int{c.bytes[0]} << ": " << *why;
        } else {
            ASSERT_TRUE(why.has_value()) << c.refused;
            EXPECT_NE(why->find(c.refused), std::string::npos) << *why;
        }
    }
}

// The watch itself: a program of 186 and 386 instructions has each of them refused.
TEST(InstructionSet, CatchesEveryInstructionAn8086LacksInABadProgram) {
    const WatchedRun run = watch(BAD386_COM, 0, {});
    const std::vector<std::string> expected = {
        "push immediate", "immediate count", "pusha",       "popa", "imul", "enter", "leave", "0Fh",
        "operand-size",   "FS/GS",           "address-size"};
    ASSERT_EQ(run.refused.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NE(run.refused[i].why.find(expected[i]), std::string::npos)
            << "instruction " << i << " at " << run.refused[i].ip << ": " << run.refused[i].why;
    }
    EXPECT_EQ(run.exit_code, 0);
}

class WholeRun : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The Esc that ended the intro and a key typed during the fade wait in the BIOS buffer.
        run_ = new WatchedRun(watch(INTRO_COM, loop_frames, {0x011B, 0x1C0D}));
        // The reference: the intro on the emulated PC with Esc from frame 800's sample on.
        reference_ = new KeptRun(run_intro_keeping(pictures_in(compared_pictures), loop_frames));
        ASSERT_EQ(reference_->exit_code, 0);
    }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
        delete reference_;
        reference_ = nullptr;
    }

    static WatchedRun* run_;
    static KeptRun* reference_;
};

WatchedRun* WholeRun::run_ = nullptr;
KeptRun* WholeRun::reference_ = nullptr;

TEST_F(WholeRun, ExecutesOnlyInstructionsAn8086Has) {
    for (const Refused& refused : run_->refused) {
        ADD_FAILURE() << "offset " << std::hex << refused.ip << "h: " << refused.why;
    }
    EXPECT_EQ(run_->retraces, all_pictures);
}

TEST_F(WholeRun, PicturesEqualTheEmulatedPcsByteForByte) {
    for (std::uint64_t number : compared_pictures) {
        ASSERT_TRUE(run_->dumps.contains(number)) << "picture " << number;
        const Dump& got = run_->dumps.at(number);
        const StoredPicture& reference = reference_->pictures.at(number);
        const Dump want = dump_of(reference.pixels, reference.dac);
        ASSERT_EQ(got.size(), want.size());
        std::size_t differences = 0;
        std::size_t first = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (got[i] != want[i] && differences++ == 0) {
                first = i;
            }
        }
        EXPECT_EQ(differences, 0u) << "picture " << number << ", first at byte " << first
                                   << (first >= frame_buffer_size ? " (DAC)" : " (pixels)");
    }
}

TEST_F(WholeRun, MasksInterruptsExactlyWhereTheIntroDoes) {
    for (const std::string& fault : run_->flag_faults) {
        ADD_FAILURE() << fault;
    }
}

TEST_F(WholeRun, EndsWithTheCreditExitCodeZeroAndAnEmptyKeyboardBuffer) {
    const std::string credit(exit_credit, sizeof exit_credit - 2);  // without '$' and NUL
    EXPECT_EQ(run_->console, credit);
    EXPECT_EQ(run_->exit_code, 0);
    EXPECT_EQ(run_->keys_left, 0u) << "keys left for the DOS prompt";
}

// The video BIOS is asked first: a VGA or MCGA runs the intro (a few frames here); any other
// display, or a BIOS from before the question, gets the one line, exit code 1, no mode switch,
// and a keyboard buffer emptied as after the intro.
TEST(Adapters, OnlyAVgaOrMcgaRunsTheIntroAndAnyOtherGetsOneLine) {
    struct Case {
        const char* adapter;
        std::optional<std::uint8_t> display_code;
        bool runs;
    };
    const Case cases[] = {
        {"VGA, colour", display_vga_colour, true},
        {"VGA, monochrome", display_vga_monochrome, true},
        {"MCGA, colour", display_mcga_colour, true},
        {"EGA, CGA, MDA or Hercules BIOS", std::nullopt, false},
        {"an EGA that answers", 0x04, false},
        {"a VGA BIOS driving a monochrome digital display", 0x01, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapter);
        const WatchedRun run = watch(INTRO_COM, 3, {0x011B}, c.display_code);
        EXPECT_TRUE(run.refused.empty());
        EXPECT_EQ(run.keys_left, 0u);
        if (c.runs) {
            EXPECT_EQ(run.exit_code, 0);
            EXPECT_EQ(run.modes_set,
                      (std::vector<std::uint8_t>{video_mode_graphics, video_mode_text}));
            EXPECT_EQ(run.retraces, 3 + fade_steps);
        } else {
            EXPECT_EQ(run.exit_code, exit_code_no_vga);
            EXPECT_EQ(run.console, std::string(vga_needed_message, sizeof vga_needed_message - 2));
            EXPECT_TRUE(run.modes_set.empty()) << "the adapter's own text mode stays";
            EXPECT_EQ(run.retraces, 0u);
        }
    }
}

}  // namespace
