// SPDX-License-Identifier: GPL-2.0-or-later
// The recorder's pieces on their own: telling formats from names, whole-or-nothing files, the
// folders made for a target, the square-pixel rows, the worker queue and the progress line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "host/files/output_file.h"
#include "host/files/target_folder.h"
#include "host/png/square_pixels.h"
#include "host/recorder/gif/gif_sink.h"
#include "host/recorder/png_sinks.h"
#include "host/recorder/progress_bar.h"
#include "host/recorder/record_error.h"
#include "host/recorder/target.h"
#include "host/recorder/video/video_sink.h"
#include "host/recorder/work_queue.h"
#include "host/recorder/y4m_sink.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

// Calls the recorder's classes directly, without starting the program, and checks what they return
// and what they leave on disk. Names are parsed first, since the parsed target decides the format
// and the folder; then come output files, worker queue, progress bar, picture sinks, row scaling
// and target folders. Many checks sit just after an inner block, because it is the end of an
// object's life that abandons a file, clears the bar or takes folders away again. A file counts
// only after commit() or link_if_free(), and a sink's count is read only after finish(). Tests
// that touch the disk work in a temporary folder.
TEST(RecordingTarget, FormatFollowsFromTheName) {
    struct Case {
        const char* name;
        RecordingFormat format;
    };
    // The less plain names: an extension counts in either case, "%%" is no picture number and so
    // does not make a sequence, a dot in a folder name is not taken for the extension, and a bare
    // "-" means Y4M.
    const Case cases[] = {
        {"out/f%05d.png", RecordingFormat::png_sequence},
        {"shot.png", RecordingFormat::png_still},
        {"Shot.PNG", RecordingFormat::png_still},
        {"intro.gif", RecordingFormat::gif},
        {"100%%.gif", RecordingFormat::gif},
        {"a.b/intro.mp4", RecordingFormat::mp4},
        {"intro.webm", RecordingFormat::webm},
        {"intro.mkv", RecordingFormat::mkv},
        {"intro.y4m", RecordingFormat::y4m},
        {"-", RecordingFormat::y4m},
    };
    for (const Case& c : cases) {
        // A fresh string for each name, so that the message shown on a failure belongs to this
        // name and not to an earlier one.
        std::string error;
        const auto target = parse_target(c.name, error);
        ASSERT_TRUE(target) << c.name << ": " << error;
        EXPECT_EQ(target->format, c.format) << c.name;
        // Only "-" may set the flag: "intro.y4m" has the same format but goes to a file, so the
        // format alone cannot tell the two apart.
        EXPECT_EQ(target->to_standard_output, std::string(c.name) == "-");
    }
    std::string error;
    // A name without a folder gives ".", not an empty string, so the result can be used as a path
    // as it is.
    EXPECT_EQ(target_directory(*parse_target("a.b/intro.mp4", error)), "a.b");
    EXPECT_EQ(target_directory(*parse_target("intro.mp4", error)), ".");
}

TEST(RecordingTarget, RefusesNamesThatSayNoFormat) {
    // Each name fails for its own reason: unknown extension, none at all, one on the folder only,
    // nothing before the extension, two picture numbers, and a conversion that is not a number.
    for (const char* name :
         {"intro.avi", "intro", "dir.gif/intro", "out/.gif", "f%d_%d.png", "f%s.png"}) {
        std::string error;
        EXPECT_FALSE(parse_target(name, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        // The message has to stay on one line, so that a caller can print it as a single line of
        // its own.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// Gives each test a folder holding one older recording, "kept.gif" with the text "old". Whether
// that file survives or is replaced is what the tests look at.
class OutputFileTest : public testing::Test {
  protected:
    void SetUp() override {
        // The process number keeps test programs running at the same time out of each other's
        // folder.
        dir_ = fs::temp_directory_path() / ("intro-output-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // The unnamed stream is closed at the end of this statement, so "old" is on disk before
        // the test body starts.
        std::ofstream(dir_ / "kept.gif") << "old";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The order of a directory listing is unspecified, so callers compare either the number of
    // names or a list of just one.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            found.push_back(entry.path().filename().string());
        }
        return found;
    }

    fs::path dir_;
};

TEST_F(OutputFileTest, AbandonedFileLeavesTheOldOneAlone) {
    // The new file has no name while it is written; where the file system cannot make such
    // files (asked for here), a temporary one sits beside the target until it is removed.
    for (const Temporary temporary : {Temporary::unnamed, Temporary::named}) {
        const bool named = temporary == Temporary::named;
        {
            // Nothing calls commit() in this block, so the end of the block abandons the file.
            // That is why the checks of what is left come after the closing brace.
            OutputFile out = OutputFile::create((dir_ / "kept.gif").string(), temporary);
            out.write(std::string(3'000'000, 'x'));  // more than the buffer holds
            // While the file is being written a named temporary shows up beside "kept.gif", which
            // makes two names; an unnamed one leaves the count at one.
            EXPECT_EQ(names().size(), named ? 2u : 1u) << named;
        }
        EXPECT_EQ(names(), std::vector<std::string>{"kept.gif"}) << named;
        EXPECT_EQ(test_support::read_text(dir_ / "kept.gif"), "old") << named;
    }
}

TEST_F(OutputFileTest, CommittedFileReplacesTheOldOneWhole) {
    OutputFile out = OutputFile::create((dir_ / "kept.gif").string());
    const std::string text(3'000'000, 'y');
    // A short write followed by one larger than the buffer: the three bytes must still come out
    // ahead of the 3,000,000, in the order of the calls.
    out.write(std::string("GIF"));
    out.write(text);
    out.commit();
    // The object is still alive here, so it is commit() itself that has to put the file in place
    // and clear away the temporary, not the destructor.
    EXPECT_EQ(names(), std::vector<std::string>{"kept.gif"});
    EXPECT_EQ(test_support::read_text(dir_ / "kept.gif"), "GIF" + text);
}

// The never-replace mode (screenshots): a name that is taken stays as it was, and the file can
// be offered the next one.
TEST_F(OutputFileTest, LinkIfFreeNeverReplacesAFile) {
    for (const Temporary temporary : {Temporary::unnamed, Temporary::named}) {
        const bool named = temporary == Temporary::named;
        {
            // Only the folder is given at this point; the final name is chosen later, when the
            // content is already written.
            OutputFile out = OutputFile::create_in(dir_.string(), temporary);
            out.write(std::string("new"));
            // The order matters: the same object is refused the taken name first and must still be
            // able to take the free one, with its content intact.
            EXPECT_FALSE(out.link_if_free((dir_ / "kept.gif").string())) << named;
            EXPECT_TRUE(out.link_if_free((dir_ / "new.gif").string())) << named;
        }
        // Counted after the block, when a named temporary must be gone too: just "kept.gif" and
        // "new.gif" are left.
        EXPECT_EQ(names().size(), 2u) << named;
        EXPECT_EQ(test_support::read_text(dir_ / "kept.gif"), "old") << named;
        EXPECT_EQ(test_support::read_text(dir_ / "new.gif"), "new") << named;
        // Makes the name free again, or the second round would be refused where it expects to
        // succeed.
        fs::remove(dir_ / "new.gif");
    }
}

TEST(WorkQueue, OneWorkerKeepsOrderAndAFailureStopsTheRest) {
    // A plain vector without a lock is enough, because the queue has a single worker and the
    // vector is read only after drain() and the end of the queue. It is declared outside the block
    // so that it outlives the tasks referring to it.
    std::vector<int> order;
    {
        WorkQueue queue(1, 2);
        for (int i = 0; i < 50; ++i) {
            queue.submit([&order, i] { order.push_back(i); });
        }
        queue.drain();
    }
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    }

    // Atomic because four workers count at once, and declared before the queue so that it is
    // destroyed after it.
    std::atomic<int> ran{0};
    WorkQueue queue(4, 4);
    // The error of a task comes back on the submitting thread, from a later submit() or from
    // drain() depending on timing, so both calls are inside the checked statement.
    EXPECT_THROW(
        {
            for (int i = 0; i < 1000; ++i) {
                queue.submit([&ran, i] {
                    ++ran;
                    if (i == 3) {
                        throw RecordError("disk full");
                    }
                });
            }
            queue.drain();
        },
        RecordError);
    // How many tasks ran varies from run to run; what is certain is that the tasks after the
    // failure were not all carried out.
    EXPECT_LT(ran.load(), 1000);
}

TEST(ProgressBar, SaysDoneOfTotalRateAndTimeLeft) {
    EXPECT_EQ(ProgressBar::line(0, 832, 0.0), "[..............................] 0/832 pictures");
    // Too early to tell a rate: no estimate rather than a wild one.
    EXPECT_EQ(ProgressBar::line(5, 832, 0.2), "[..............................] 5/832 pictures");
    // With nothing done there is no rate to divide by, so no time left is given however long it
    // has taken.
    EXPECT_EQ(ProgressBar::line(0, 832, 3.0), "[..............................] 0/832 pictures");
    // Half of 832 fills 15 of the 30 cells. 416 pictures in 0.5 s are 832/s, and the 0.5 s left
    // are rounded up to 0:01.
    EXPECT_EQ(ProgressBar::line(416, 832, 0.5),
              "[###############...............] 416/832 pictures, 832/s, 0:01 left");
    // 100 of 10000 would be 0.3 of a cell, which is rounded down to none; the 9900 left at 100/s
    // take 99 s, written 1:39.
    EXPECT_EQ(ProgressBar::line(100, 10000, 1.0),
              "[..............................] 100/10000 pictures, 100/s, 1:39 left");
    EXPECT_EQ(ProgressBar::line(832, 832, 2.0),
              "[##############################] 832/832 pictures, 416/s, 0:00 left");
}

// The bar follows the encoders' count on its own, also while nothing else calls it (as when a
// recording waits for its encoders at the end), and leaves a clean line.
TEST(ProgressBar, FollowsTheCountOfEncodedPictures) {
    const fs::path file = test_support::fresh_test_folder("intro-progress") / "bar";
    // The bar writes to a descriptor, so a file can take the terminal's place and be read back
    // while the bar is still drawing.
    const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(out, 0);
    // Must be atomic and outlive the bar: the callback given to follow() reads it while this
    // thread changes it.
    std::atomic<std::uint64_t> encoded{0};
    const auto drawn = [&] { return test_support::read_text(file); };
    {
        ProgressBar bar(true, 832, out);
        bar.follow([&] { return encoded.load(); });
        // From here on nothing calls the bar, so "416/832" can appear in the file only if the bar
        // asks for the count by itself.
        encoded = 416;
        // Within a generous bound, for a loaded machine.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (drawn().find("416/832") == std::string::npos &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The loop above also ends when its time is up, so the text has to be looked for once
        // more.
        EXPECT_NE(drawn().find("416/832"), std::string::npos) << drawn();
    }
    // Read after the bar's destructor: "\r" goes back to the first column and "\033[K" erases from
    // there to the end of the line. These must be the last bytes written.
    EXPECT_TRUE(drawn().ends_with("\r\033[K")) << "the bar was not taken off the line";
    // The count stopped at 416, so the bar must not claim a full recording when it goes away.
    EXPECT_EQ(drawn().find("832/832"), std::string::npos);
    ::close(out);
}

// On a narrow terminal the line gets shorter rather than wrapping, which would stack a new line
// at every update; the last three columns stay free (the last one wraps, "^C" takes two).
TEST(ProgressBar, FitsTheTerminal) {
    struct Width {
        std::size_t columns;
        const char* line;
    };
    // The text after the bar has 34 characters. With 20 cells, brackets and a space that is 57,
    // just what 60 columns allow; 10 cells give 47, just right for 50. At 45 only 42 are free, so
    // the bar goes; then the rate and the word "pictures", then the time, and at last the count
    // itself is cut.
    for (const Width& width : std::initializer_list<Width>{
             {80, "[#########.....................] 100/332 pictures, 100/s, 0:03 left"},
             {60, "[######..............] 100/332 pictures, 100/s, 0:03 left"},
             {50, "[###.......] 100/332 pictures, 100/s, 0:03 left"},
             {45, "100/332 pictures, 100/s, 0:03 left"},
             {30, "100/332, 0:03 left"},
             {12, "100/332"},
             {5, "10"},
             {1, ""},
         }) {
        const std::string line = ProgressBar::line(100, 332, 1.0, width.columns);
        EXPECT_EQ(line, width.line) << width.columns << " columns";
        // The lower limit of 3 covers terminals narrower than the margin: at 1 column the line is
        // empty, and 0 + 3 must still pass.
        EXPECT_LE(line.size() + 3, std::max<std::size_t>(width.columns, 3));
    }
}

// Every sink counts each picture once it is encoded, so the bar reaches the end with the file.
TEST(PictureSinks, CountEveryPictureEncoded) {
    const fs::path dir = test_support::fresh_test_folder("intro-sink-count");
    std::vector<std::uint8_t> pixels(frame_buffer_size, 1);
    std::vector<std::uint8_t> dac(dac_components, 20);
    constexpr std::uint64_t pictures = 9;
    std::vector<std::pair<std::string, std::unique_ptr<PictureSink>>> sinks;
    sinks.emplace_back("PNG still", make_png_still_sink((dir / "s.png").string(), 4));
    sinks.emplace_back("Y4M", make_y4m_sink(OutputFile::create((dir / "a.y4m").string()), 1));
    // GIF and video encoders may be absent from a build, so these sinks join only where they are
    // available; the PNG and Y4M ones are tested in any case.
    if (gif_availability().available()) {
        sinks.emplace_back(
            "GIF", make_gif_sink(OutputFile::create((dir / "a.gif").string()), pictures, 2));
    }
    if (video_availability(RecordingFormat::mp4).available()) {
        sinks.emplace_back("MP4", make_video_sink(OutputFile::create((dir / "a.mp4").string()),
                                                  RecordingFormat::mp4, 1));
        sinks.emplace_back("MP4 with the CRT look",
                           make_video_sink(OutputFile::create((dir / "c.mp4").string()),
                                           RecordingFormat::mp4, 1, Look::crt));
    }
    std::string error;
    const auto pattern = FilePattern::parse((dir / "f%d.png").string(), error);
    ASSERT_TRUE(pattern) << error;
    sinks.emplace_back("PNG sequence", make_png_sequence_sink(*pattern, 3, 1));
    const auto crt_pattern = FilePattern::parse((dir / "c%d.png").string(), error);
    ASSERT_TRUE(crt_pattern) << error;
    sinks.emplace_back(
        "PNG sequence with the CRT look",
        make_png_sequence_sink(*crt_pattern, 3, 1, Temporary::unnamed, {}, Look::crt));
    for (auto& [name, sink] : sinks) {
        // Picture numbers start at 1, as in the names of a sequence, and go up without gaps.
        for (std::uint64_t number = 1; number <= pictures; ++number) {
            pixels[number] = static_cast<std::uint8_t>(number);
            sink->add({.number = number,
                       .pixels = std::span<const std::uint8_t, frame_buffer_size>(pixels),
                       .dac = std::span<const std::uint8_t, dac_components>(dac),
                       .dac_version = 1});
        }
        // Some encoding may still be going on when the last add() returns; finish() has to come
        // before the count is read.
        sink->finish();
        EXPECT_EQ(sink->pictures_encoded(), pictures) << name;
    }
    fs::remove_all(dir);
}

// 200 rows become 240N, each shown once or more, together and in order, as evenly as can be.
TEST(SquarePixels, RepeatsTheRowsAsEvenlyAsPossible) {
    struct Case {
        unsigned scale;
        std::vector<unsigned> first_repeats;
    };
    // At scale 1, 240 rows show 200, so one row in five appears twice: the middles of result rows
    // 2 and 3 lie at 2.08 and 2.92, both in row 2. At scale 2 it is 2.4 times on average, hence 2
    // and 3 in turn; at scale 5 exactly 6.
    const Case cases[] = {{1, {1, 1, 2, 1, 1, 1}}, {2, {2, 3, 2, 3, 2}}, {5, {6, 6, 6}}};
    for (const Case& c : cases) {
        const SquarePixels square{c.scale};
        EXPECT_EQ(square.width() * 3, square.height() * 4) << c.scale;
        std::vector<unsigned> repeats(screen_height, 0);
        unsigned last = 0;
        for (unsigned y = 0; y < square.height(); ++y) {
            const unsigned row = square.source_row(y);
            ASSERT_LT(row, screen_height);
            // Staying or going on by one is all that is allowed, so no row is skipped and none
            // comes back later.
            ASSERT_TRUE(row == last || row == last + 1) << c.scale << ": row " << y;
            // first_row() must be the inverse of source_row() at the start of each run. Row 0
            // needs the test for y == 0, because `last` starts at 0 and shows no change there.
            if (row != last || y == 0) {
                EXPECT_EQ(square.first_row(row), y) << c.scale << ": row " << row;
            }
            last = row;
            ++repeats[row];
        }
        const auto [fewest, most] = std::minmax_element(repeats.begin(), repeats.end());
        // The lower bound is also what proves that every row is shown: at scale 2 it is 480 / 200
        // = 2, and the next check then allows 3 at most.
        EXPECT_GE(*fewest, square.height() / screen_height) << c.scale;
        EXPECT_LE(*most - *fewest, 1u) << c.scale;
        EXPECT_TRUE(std::equal(c.first_repeats.begin(), c.first_repeats.end(), repeats.begin()))
            << c.scale;
    }
}

// Missing folders are made only for the finished file; those made go again when the recording
// fails, unless something was put in them, and the folders that were there stay in any case.
TEST(TargetFolder, MakesWhatIsMissingOnlyForTheFileAndTakesOnlyThatAway) {
    const fs::path dir = test_support::fresh_test_folder("intro-folders");
    fs::create_directories(dir / "there");
    std::ofstream(dir / "file") << "x";
    {
        const auto folder = TargetFolder::open((dir / "there" / "a" / "b").string());
        OutputFile out = OutputFile::create(folder, (dir / "there" / "a" / "b" / "f.gif").string());
        out.write(std::string("GIF"));
        // open() and write() may not have touched the disk at this place yet: even the outermost
        // missing folder, "a", is still absent.
        EXPECT_FALSE(fs::exists(dir / "there" / "a")) << "made before the file is whole";
    }
    EXPECT_FALSE(fs::exists(dir / "there" / "a")) << "an abandoned file makes no folder";
    {
        const auto folder = TargetFolder::open((dir / "there" / "a" / "b").string());
        // Makes the folders without putting a file in them and without keep(), so they must go
        // when `folder` is destroyed.
        folder->made();
        EXPECT_TRUE(fs::is_directory(dir / "there" / "a" / "b"));
    }
    EXPECT_FALSE(fs::exists(dir / "there" / "a")) << "made and left empty: removed";
    EXPECT_TRUE(fs::is_directory(dir / "there"));
    {
        const auto folder = TargetFolder::open((dir / "x" / "y").string());
        // No keep() here: a finished file inside is enough to make the folders stay.
        write_whole_file(folder, (dir / "x" / "y" / "f00001.png").string(),
                         std::vector<std::uint8_t>{'w'}, Temporary::named);
    }
    EXPECT_TRUE(fs::exists(dir / "x" / "y" / "f00001.png")) << "pictures written stay";
    {
        const auto folder = TargetFolder::open((dir / "kept" / "." / "in").string());
        folder->made();
        // keep() lets even empty folders stay. The "." in the path must not get in the way of
        // making "kept/in".
        folder->keep();
    }
    EXPECT_TRUE(fs::is_directory(dir / "kept" / "in"));
    // The folder object is a temporary and ends with this statement, so whatever it made for this
    // path, "new" included, is gone by the next line.
    TargetFolder::open((dir / "new" / "a").string() + "/../b")->made();
    EXPECT_FALSE(fs::exists(dir / "new")) << "made for nothing: removed";
    try {
        TargetFolder::open((dir / "file" / "a").string());
        ADD_FAILURE() << "a file on the way accepted";
    } catch (const FileError& refused) {
        // The message names both the folder asked for and the part of the path that stands in the
        // way, which can lie further up. The refusal comes from open(), before made() is called.
        EXPECT_EQ(std::string(refused.what()), "cannot write into " +
                                                   (dir / "file" / "a").string() + ": " +
                                                   (dir / "file").string() + " is not a directory");
    }
    fs::remove_all(dir);
}

// The folder is the one there when the recording started: another moved or linked into its
// place meanwhile gets nothing.
TEST(TargetFolder, AFolderSwappedMeanwhileGetsNothing) {
    const fs::path dir = test_support::fresh_test_folder("intro-swapped-folder");
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "victim");
    for (const Temporary temporary : {Temporary::unnamed, Temporary::named}) {
        // The file is created while "out" is still the real folder; the swap comes between the
        // writing and the commit.
        OutputFile out = OutputFile::create((dir / "out" / "x.gif").string(), temporary);
        out.write(std::string("new"));
        fs::rename(dir / "out", dir / "moved");
        fs::create_directory_symlink(dir / "victim", dir / "out");
        // The path now leads through the link to "victim", so the commit must use the folder found
        // at the start, now called "moved", and not look the path up again.
        out.commit();
        EXPECT_EQ(test_support::read_text(dir / "moved" / "x.gif"), "new");
        EXPECT_FALSE(fs::exists(dir / "victim" / "x.gif"));
        // Removes the link only, not the folder it points to; then the real folder gets its name
        // back for the next round.
        fs::remove(dir / "out");
        fs::rename(dir / "moved", dir / "out");
    }
    fs::remove_all(dir);
}

}  // namespace
