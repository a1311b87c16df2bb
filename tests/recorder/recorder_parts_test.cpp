// The recorder's pieces on their own: telling formats from names, whole-or-nothing files,
// the worker queue and the progress line.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <vector>

#include "host/recorder/atomic_file.h"
#include "host/recorder/progress_bar.h"
#include "host/recorder/target.h"
#include "host/recorder/work_queue.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

TEST(RecordingTarget, FormatFollowsFromTheName) {
    struct Case {
        const char* name;
        RecordingFormat format;
    };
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
        std::string error;
        const auto target = parse_target(c.name, error);
        ASSERT_TRUE(target) << c.name << ": " << error;
        EXPECT_EQ(target->format, c.format) << c.name;
        EXPECT_EQ(target->to_standard_output, std::string(c.name) == "-");
    }
    std::string error;
    EXPECT_EQ(target_directory(*parse_target("a.b/intro.mp4", error)), "a.b");
    EXPECT_EQ(target_directory(*parse_target("intro.mp4", error)), ".");
}

TEST(RecordingTarget, RefusesNamesThatSayNoFormat) {
    for (const char* name :
         {"intro.avi", "intro", "dir.gif/intro", "out/.gif", "f%d_%d.png", "f%s.png"}) {
        std::string error;
        EXPECT_FALSE(parse_target(name, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

class OutputFileTest : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("intro-output-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        std::ofstream(dir_ / "kept.gif") << "old";
    }
    void TearDown() override { fs::remove_all(dir_); }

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
    // files (forced here), a temporary one sits beside the target until it is removed.
    for (const bool named : {false, true}) {
        if (named) {
            ::setenv("INTRO_TEST_NAMED_TEMPORARY", "1", 1);
        }
        {
            OutputFile out = OutputFile::create((dir_ / "kept.gif").string());
            out.write(std::string(3'000'000, 'x'));  // more than the buffer holds
            EXPECT_EQ(names().size(), named ? 2u : 1u) << named;
        }
        ::unsetenv("INTRO_TEST_NAMED_TEMPORARY");
        EXPECT_EQ(names(), std::vector<std::string>{"kept.gif"}) << named;
        EXPECT_EQ(test_support::read_text(dir_ / "kept.gif"), "old") << named;
    }
}

TEST_F(OutputFileTest, CommittedFileReplacesTheOldOneWhole) {
    OutputFile out = OutputFile::create((dir_ / "kept.gif").string());
    const std::string text(3'000'000, 'y');
    out.write(std::string("GIF"));
    out.write(text);
    out.commit();
    EXPECT_EQ(names(), std::vector<std::string>{"kept.gif"});
    EXPECT_EQ(test_support::read_text(dir_ / "kept.gif"), "GIF" + text);
}

TEST(WorkQueue, OneWorkerKeepsOrderAndAFailureStopsTheRest) {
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

    std::atomic<int> ran{0};
    WorkQueue queue(4, 4);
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
    EXPECT_LT(ran.load(), 1000);
}

TEST(ProgressBar, SaysDoneOfTotalRateAndTimeLeft) {
    EXPECT_EQ(ProgressBar::line(0, 832, 0.0), "[..............................] 0/832 pictures");
    EXPECT_EQ(ProgressBar::line(416, 832, 0.5),
              "[###############...............] 416/832 pictures, 832/s, 0:01 left");
    EXPECT_EQ(ProgressBar::line(100, 10000, 1.0),
              "[..............................] 100/10000 pictures, 100/s, 1:39 left");
    EXPECT_EQ(ProgressBar::line(832, 832, 2.0),
              "[##############################] 832/832 pictures, 416/s, 0:00 left");
}

}  // namespace
