// SPDX-License-Identifier: GPL-2.0-or-later
// The built program, run as a user runs it: recordings read back, bad input refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/png_reader.h"
#include "support/program_runner.h"

namespace fs = std::filesystem;

namespace {

using test_support::files_in;
using test_support::Outcome;
using test_support::read_png;
using test_support::read_text;
using test_support::shell_quote;

// Runs the built binary as a separate process and judges it only by its exit status, its two
// output streams and the files it leaves. Each test starts with a fresh folder in dir_, which also
// goes to the runner with the arguments, and the folder is removed afterwards. Tests share nothing
// else, so they can run in any order.
class ProgramTest : public testing::Test {
  protected:
    void SetUp() override { dir_ = test_support::fresh_test_folder("intro-test"); }
    // Runs even when an ASSERT or a skip leaves the test body early, so a failed test leaves no
    // pictures behind.
    void TearDown() override { fs::remove_all(dir_); }

    Outcome run(const std::vector<std::string>& arguments) const {
        return test_support::run_program(STARSCROLL_BINARY, arguments, dir_);
    }

    fs::path dir_;
};

TEST_F(ProgramTest, RecordsEveryPictureIdenticallyAndPrintsTheCredit) {
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
    const Outcome first = run({"--record", (dir_ / "a" / "f%05d.png").string(), "--frames", "800"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "\r\nCode by Tolvane.\r\n");
    EXPECT_EQ(first.err, "");
    // The same recording with the options spelt --name=value, so the comparison below covers both
    // spellings as well as repeatability.
    const Outcome second = run({"--record=" + (dir_ / "b" / "f%05d.png").string(), "--frames=800"});
    ASSERT_EQ(second.status, 0) << second.err;

    // 800 frames of the loop and 64 of the fade make 864 pictures. Numbers padded to five digits
    // keep name order equal to number order, which front and back depend on.
    const std::vector<std::string> names = files_in(dir_ / "a");
    ASSERT_EQ(names.size(), 864u);
    EXPECT_EQ(names.front(), "f00001.png");
    EXPECT_EQ(names.back(), "f00864.png");
    EXPECT_EQ(files_in(dir_ / "b"), names);
    for (const std::string& name : names) {
        ASSERT_EQ(read_text(dir_ / "a" / name), read_text(dir_ / "b" / name))
            << name << " differs between two runs";
    }

    // Frame 400, mid-message: the band shows text in the two reds, nothing else touches its
    // rows, and the stars are shades of grey from the ramp.
    const auto picture = read_png(dir_ / "a" / "f00400.png");
    ASSERT_TRUE(picture);
    int red = 0;
    for (std::size_t i = 0; i < picture->pixels.size(); ++i) {
        const std::uint8_t colour = picture->pixels[i];
        const std::size_t row = i / 320;
        // Rows 90 to 100 are the band, but only 90 to 98 may hold text: index 31680 is row 99,
        // column 0, and must be black.
        if (row >= 90 && row <= 100) {
            ASSERT_TRUE(colour == 0 || ((colour == 2 || colour == 3) && row < 99)) << i;
            red += colour != 0 ? 1 : 0;
        } else {
            ASSERT_TRUE(colour == 0 || (colour >= 5 && colour <= 21)) << i;
        }
    }
    // The loop above would also accept an empty band, so a minimum of lit pixels proves that text
    // was there.
    EXPECT_GT(red, 500);
    // The palette holds three bytes per colour, so byte 6 is the red of colour 2; 52 * 255 / 63 is
    // 210.47, stored as 210.
    EXPECT_EQ(picture->palette[2 * 3], 210);  // 52 of 63

    // The fade: its first picture has the palette of the loop, its last is black.
    const auto fade_first = read_png(dir_ / "a" / "f00801.png");
    const auto fade_last = read_png(dir_ / "a" / "f00864.png");
    ASSERT_TRUE(fade_first && fade_last);
    EXPECT_EQ(fade_first->palette, picture->palette);
    EXPECT_TRUE(std::all_of(fade_last->palette.begin(), fade_last->palette.end(),
                            [](std::uint8_t v) { return v == 0; }));
}

TEST_F(ProgramTest, DefaultRecordingIsOnePassOfTheMessage) {
    const Outcome outcome = run({"--record", (dir_ / "p%d.png").string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // Without --frames the loop lasts 768 pictures, and the fade's 64 follow. The pictures go
    // straight into dir_, so any extra file there would break the count.
    EXPECT_EQ(files_in(dir_).size(), 768u + 64u);
}

TEST_F(ProgramTest, BadInputGetsOneLineAndWritesNothing) {
    fs::create_directories(dir_ / "pictures");
    std::ofstream(dir_ / "file") << "x";
    // A usable pattern in an existing folder, so that in the cases using it only --frames can be
    // the reason for refusal.
    const std::string good = (dir_ / "pictures" / "f%d.png").string();
    // The patterns fail for having no number, two numbers or a %s. The missing folder is paired
    // with a bad --frames to show that arguments are checked before any folder is made, and "file"
    // is a regular file, so nothing can be created beneath it.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--record", good, "--frames"},
        {"--record", good, "--frames", "0"},
        {"--record", good, "--frames", "-3"},
        {"--record", good, "--frames", "ten"},
        {"--record", (dir_ / "pictures" / "f.avi").string()},
        {"--record", (dir_ / "pictures" / "f%d_%d.png").string()},
        {"--record", (dir_ / "pictures" / "f%s.png").string()},
        {"--record", (dir_ / "missing" / "f%d.png").string(), "--frames", "ten"},
        {"--record", (dir_ / "file" / "f%d.png").string()},
        {"--record", (dir_ / "file" / "deeper" / "f%d.png").string()},
        {"--frames", "10"},  // no window in this build
    };
    for (const auto& arguments : cases) {
        const Outcome outcome = run(arguments);
        std::string shown;
        for (const auto& a : arguments) {
            shown += a + " ";
        }
        EXPECT_NE(outcome.status, 0) << shown;
        EXPECT_EQ(outcome.out, "") << shown;
        ASSERT_FALSE(outcome.err.empty()) << shown;
        // Exactly one newline means one line of error, with no usage text after it.
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_TRUE(outcome.err.starts_with("starscroll: ")) << outcome.err;
    }
    EXPECT_TRUE(files_in(dir_ / "pictures").empty());
    EXPECT_FALSE(fs::exists(dir_ / "missing")) << "a refused recording makes no folder";
}

TEST_F(ProgramTest, HelpAndVersion) {
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: starscroll [OPTION]...\n")) << help.out;
    EXPECT_EQ(run({"-h"}).out, help.out);
    const Outcome version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("starscroll ")) << version.out;
    EXPECT_EQ(run({"-V"}).out, version.out);
    // What this build has; a PNG recorder always.
    EXPECT_NE(version.out.find("\nBuilt with: "), std::string::npos) << version.out;
    EXPECT_NE(version.out.find("PNG"), std::string::npos) << version.out;
}

TEST_F(ProgramTest, AFullDiskIsReportedAndLeavesOnlyWholePictures) {
    const fs::path tiny = dir_ / "tiny";
    // A local, so its lifetime ends with the test body, before TearDown removes the folder around
    // it.
    const test_support::SmallFileSystem small(tiny);
    if (!small.mounted()) {
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    }
    const Outcome outcome = run({"--record", (tiny / "f%05d.png").string(), "--frames", "100"});
    const std::vector<std::string> names = files_in(tiny);
    bool all_whole = true;
    for (const std::string& name : names) {
        // One name without the .png ending, or one picture that cannot be decoded, clears the flag
        // for good.
        all_whole = all_whole && name.ends_with(".png") && read_png(tiny / name).has_value();
    }
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "") << "no credit after a failed recording";
    EXPECT_NE(outcome.err.find("No space left on device"), std::string::npos) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1);
    // all_whole starts out true and would hold for an empty folder, so at least one picture must
    // have been written.
    EXPECT_FALSE(names.empty());
    // A complete recording would be 100 + 64 = 164 pictures; fewer shows that the space ran out on
    // the way.
    EXPECT_LT(names.size(), 164u);
    EXPECT_TRUE(all_whole) << "a partial or temporary file was left behind";
}

TEST_F(ProgramTest, AnUnwritableCreditIsAFailure) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    // Every write to /dev/full fails with "no space left", while the picture files go to the
    // ordinary folder. The redirection needs a shell, hence the quoting of both paths.
    const Outcome outcome = test_support::run_shell(shell_quote(STARSCROLL_BINARY) + " --record " +
                                                        shell_quote((dir_ / "f%d.png").string()) +
                                                        " --frames 1 >/dev/full",
                                                    dir_);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("credit"), std::string::npos) << outcome.err;
}

}  // namespace
