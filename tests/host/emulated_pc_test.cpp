// SPDX-License-Identifier: GPL-2.0-or-later
// The emulated PC's registers, and the whole intro run on it picture by picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "intro/driver/intro.h"
#include "platform/emulated/default_palette.h"
#include "platform/emulated/emulated_pc.h"

namespace {

struct StoredPicture {
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> dac;
};

// Keeps every picture, and types what `keys` returns at each retrace.
class CapturingPresenter final : public Presenter {
  public:
    std::function<void(std::uint64_t, Keyboard&)> keys = [](std::uint64_t, Keyboard&) {};
    std::vector<StoredPicture> pictures;
    std::vector<std::uint8_t> modes;
    bool finished = false;

    void retrace(const Picture& picture, Keyboard& keyboard) override {
        EXPECT_EQ(picture.number, pictures.size() + 1);
        pictures.push_back({{picture.pixels.begin(), picture.pixels.end()},
                            {picture.dac.begin(), picture.dac.end()}});
        keys(picture.number, keyboard);
    }
    void video_mode_changed(std::uint8_t mode) override { modes.push_back(mode); }
    void finish() override { finished = true; }
};

class ConsoleFile {
  public:
    ConsoleFile() : file_(std::tmpfile()) {}
    ~ConsoleFile() { std::fclose(file_); }
    std::FILE* get() const { return file_; }
    std::string contents() const {
        std::rewind(file_);
        std::string text;
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) {
            text += static_cast<char>(c);
        }
        return text;
    }

  private:
    std::FILE* file_;
};

// The intro's state lives as long as the program; each run here starts it afresh.
int run_fresh_intro(EmulatedPc& pc) {
    reset_intro();
    return pc.run(run_intro);
}

std::function<void()> program_body;
[[noreturn]] void run_program_body() {
    program_body();
    terminate(0);
}

TEST(Dac, IndexesAdvanceThroughRGBAndWrapAfterEntry255) {
    Dac dac;
    dac.set_write_index(255);
    for (int value : {1, 2, 3, 4, 5, 0xC6}) {
        dac.write_data(static_cast<std::uint8_t>(value));
    }
    EXPECT_EQ(dac.components()[255 * 3 + 2], 3);
    EXPECT_EQ(dac.components()[0], 4);
    EXPECT_EQ(dac.components()[2], 6) << "only 6 bits are kept";

    dac.set_read_index(254);
    dac.read_data();  // entry 254's R
    dac.set_write_index(1);
    dac.write_data(9);  // the write index does not disturb the read index
    std::vector<std::uint8_t> read;
    read.reserve(8);
    for (int i = 0; i < 8; ++i) {
        read.push_back(dac.read_data());
    }
    EXPECT_EQ(read, (std::vector<std::uint8_t>{0, 0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(dac.components()[3], 9);
}

TEST(KeyboardController, PortHoldsTheLastByteAndFreezesWhileInterruptsAreMasked) {
    KeyboardController keyboard;
    EXPECT_NE(keyboard.read_port(), 1);
    keyboard.send(1);
    keyboard.send(129);
    EXPECT_EQ(keyboard.read_port(), 129) << "Esc pressed and released: the port has the release";
    keyboard.set_interrupts_enabled(false);
    keyboard.send(1);
    EXPECT_EQ(keyboard.read_port(), 129);
    keyboard.send(0x1E);
    keyboard.set_interrupts_enabled(true);
    EXPECT_EQ(keyboard.read_port(), 0x1E);
}

TEST(EmulatedPc, PlatformCallsReachTheHardwareModel) {
    CapturingPresenter presenter;
    ConsoleFile console;
    EmulatedPc pc(presenter, console.get());
    program_body = [&] {
        pc.video_memory()[5] = 9;
        set_video_mode(video_mode_graphics);
        EXPECT_EQ(pc.video_memory()[5], 0);
        EXPECT_TRUE(std::equal(mode_13h_default_palette.begin(), mode_13h_default_palette.end(),
                               pc.dac().components().begin()));
        const std::uint8_t block[6] = {1, 2, 3, 4, 5, 6};
        set_dac_block(254, 2, block);
        std::uint8_t read[9] = {};
        read_dac(254, 9, read);
        EXPECT_EQ(read[5], 6);
        EXPECT_EQ(read[6], mode_13h_default_palette[0]) << "entry 0 follows entry 255";

        frame_buffer_write(65535, 7);  // the video segment is 64 KB; the picture its first 64000
        frame_buffer_write(0, 8);
        frame_buffer_move(1, 65535, 2);  // offsets wrap within the segment
        EXPECT_EQ(pc.video_memory()[1], 7);
        EXPECT_EQ(pc.video_memory()[2], 8);

        wait_vertical_retrace();
        wait_vertical_retrace();
        EXPECT_EQ(presenter.pictures.size(), 2u);
        EXPECT_EQ(presenter.pictures[0].pixels[1], 7);

        mask_interrupts();
        pc.keyboard().send(1);
        EXPECT_NE(read_scan_code(), 1);
        unmask_interrupts();
        EXPECT_EQ(read_scan_code(), 1);
        print_dollar_string("ab$cd$");
    };
    EXPECT_EQ(pc.run(run_program_body), 0);
    EXPECT_EQ(console.contents(), "ab");
    EXPECT_TRUE(presenter.finished);
}

// Every move, whether one block or byte by byte, must equal the processor's ascending byte copy
// within the 64 KB segment: wrapping ranges, overlaps both ways, empty and whole-segment moves.
TEST(EmulatedPc, FrameBufferMoveIsAnAscendingByteCopyThatWraps) {
    struct Case {
        std::uint16_t to, from, count;
    };
    const Case cases[] = {
        {0, 320, 63680},       // the scroll's one move: a row up, no wrap
        {320, 0, 1000},        // onto a higher, overlapping range: bytes repeat
        {100, 101, 5000},      // onto a lower, overlapping range
        {1, 65535, 2},         // the source wraps
        {65530, 10, 20},       // the destination wraps
        {65000, 64990, 2000},  // both wrap, overlapping
        {7, 7, 100},           // onto itself
        {0, 1, 65535},         // the whole segment but one byte
        {40, 50, 0},           // nothing
    };
    CapturingPresenter presenter;
    ConsoleFile console;
    EmulatedPc pc(presenter, console.get());
    for (const Case& c : cases) {
        std::vector<std::uint8_t> expected(65536);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            expected[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        }
        std::copy(expected.begin(), expected.end(), pc.video_memory().begin());
        for (std::uint16_t i = 0; i < c.count; ++i) {
            expected[static_cast<std::uint16_t>(c.to + i)] =
                expected[static_cast<std::uint16_t>(c.from + i)];
        }
        program_body = [&] { frame_buffer_move(c.to, c.from, c.count); };
        pc.run(run_program_body);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), pc.video_memory().begin()))
            << "to " << c.to << ", from " << c.from << ", count " << c.count;
    }
}

TEST(EmulatedPc, RecordsNPlus64PicturesOfTheWholeIntro) {
    CapturingPresenter presenter;
    presenter.keys = [](std::uint64_t number, Keyboard& keyboard) {
        if (number == 3) {
            keyboard.send(1);
        }
    };
    ConsoleFile console;
    EmulatedPc pc(presenter, console.get());
    EXPECT_EQ(run_fresh_intro(pc), 0);
    EXPECT_EQ(console.contents(), "\r\nCode by Tolvane.\r\n");
    EXPECT_EQ(presenter.modes, (std::vector<std::uint8_t>{0x13, 0x03}));
    ASSERT_EQ(presenter.pictures.size(), 3u + 64u);

    // Picture 1 shows the first scroll step and no star yet; picture 2 the first wave, black.
    const auto& first = presenter.pictures[0].pixels;
    EXPECT_EQ(std::count_if(first.begin(), first.end(), [](std::uint8_t c) { return c != 0; }),
              std::count_if(first.begin() + 90 * 320, first.begin() + 99 * 320,
                            [](std::uint8_t c) { return c != 0; }));
    const auto& second = presenter.pictures[1].pixels;
    EXPECT_GT(std::count(second.begin(), second.end(), 21), 100);

    // The first fade picture still has the full palette; the last is black everywhere.
    std::vector<std::uint8_t> start = presenter.pictures[0].dac;
    EXPECT_EQ(presenter.pictures[3].dac, start);
    EXPECT_EQ(presenter.pictures[4].dac[2 * 3], 51);
    const auto& last = presenter.pictures.back().dac;
    EXPECT_TRUE(std::all_of(last.begin(), last.end(), [](std::uint8_t v) { return v == 0; }));
    EXPECT_NE(presenter.pictures[65].dac, last) << "63 in the 65th, so only the 64th is black";
}

TEST(EmulatedPc, EscPressedAndReleasedBetweenSamplesDoesNotEndTheRun) {
    CapturingPresenter presenter;
    presenter.keys = [](std::uint64_t number, Keyboard& keyboard) {
        if (number == 2) {
            keyboard.send(1);
            keyboard.send(129);
        }
        if (number == 5) {
            keyboard.send(1);
        }
    };
    ConsoleFile console;
    EmulatedPc pc(presenter, console.get());
    EXPECT_EQ(run_fresh_intro(pc), 0);
    EXPECT_EQ(presenter.pictures.size(), 5u + 64u);
}

TEST(EmulatedPc, EscHeldSinceBeforeStartEndsAfterTheFirstFrame) {
    CapturingPresenter presenter;
    ConsoleFile console;
    EmulatedPc pc(presenter, console.get());
    pc.keyboard().send(1);
    EXPECT_EQ(run_fresh_intro(pc), 0);
    EXPECT_EQ(presenter.pictures.size(), 1u + 64u);
}

}  // namespace
