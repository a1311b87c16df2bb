// SPDX-License-Identifier: GPL-2.0-or-later
// Every recording as the players people use read it: ffprobe's rate and shape, and mpv decoding
// it to the end on a null output, with the size it would show. Also the ffmpeg recipes of the
// README, which must give 4:2:0 video at 4:3. What is expected here is what docs/recordings.md
// says of each.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/program_runner.h"

namespace fs = std::filesystem;

namespace {

using test_support::Outcome;
using test_support::shell_quote;

struct Format {
    const char* file;                // the file probed and played
    std::vector<std::string> extra;  // more options for the recording
    const char* recipe;    // a shell command turning the recording into `file`, or nullptr
    const char* recorded;  // what --record writes, when a recipe follows
    // As ffprobe gives them ("N/A": none stored, square pixels); "" leaves one unchecked.
    const char* rate;
    const char* sample_aspect;
    const char* display_aspect;
    const char* pixel_format;
    // mpv's null output: the stored size, and " => " the shown size when the shape changes it.
    const char* mpv_size;
};

std::string entry(const std::string& probed, const std::string& key) {
    const std::size_t at = probed.find(key + "=");
    if (at == std::string::npos) {
        return "(none)";
    }
    const std::size_t start = at + key.size() + 1;
    return probed.substr(start, probed.find('\n', start) - start);
}

TEST(Players, FfprobeAndMpvReadEveryFormatAsDocumented) {
    for (const char* tool : {"ffprobe", "ffmpeg", "mpv"}) {
        if (!test_support::tool_on_path(tool)) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    const std::string frames = "20";
    // Matroska's default duration is whole nanoseconds (14268184 for 14268184.8), and FFmpeg
    // reads a rate from it only as a fraction of terms up to 30000: 28525/407, not 35043/500.
    const Format formats[] = {
        {"a.mp4", {}, nullptr, nullptr, "35043/500", "1:1", "4:3", "yuv420p", "1600x1200"},
        {"s2.mp4",
         {"--scale", "2"},
         nullptr,
         nullptr,
         "35043/500",
         "5:6",
         "4:3",
         "yuv420p",
         "640x400 => 640x480"},
        {"a.mkv", {}, nullptr, nullptr, "28525/407", "1:1", "4:3", "yuv420p", "1600x1200"},
        {"s2.mkv",
         {"--scale", "2"},
         nullptr,
         nullptr,
         "28525/407",
         "5:6",
         "4:3",
         "yuv420p",
         "640x400 => 640x480"},
        {"a.webm", {}, nullptr, nullptr, "28525/407", "1:1", "4:3", "yuv420p", "1600x1200"},
        {"s2.webm",
         {"--scale", "2"},
         nullptr,
         nullptr,
         "28525/407",
         "5:6",
         "4:3",
         "yuv420p",
         "640x400 => 640x480"},
        // The CRT look: square pixels at 4:3 in every container, whatever the scale.
        {"c.mp4",
         {"--look", "crt"},
         nullptr,
         nullptr,
         "35043/500",
         "1:1",
         "4:3",
         "yuv420p",
         "1600x1200"},
        {"c.mkv",
         {"--look", "crt"},
         nullptr,
         nullptr,
         "28525/407",
         "1:1",
         "4:3",
         "yuv420p",
         "1600x1200"},
        {"c.webm",
         {"--look", "crt"},
         nullptr,
         nullptr,
         "28525/407",
         "1:1",
         "4:3",
         "yuv420p",
         "1600x1200"},
        {"c2.webm",
         {"--look", "crt", "--scale", "2"},
         nullptr,
         nullptr,
         "28525/407",
         "1:1",
         "4:3",
         "yuv420p",
         "640x480"},
        {"c.png", {"--look", "crt"}, nullptr, nullptr, "", "", "", "rgb24", "1600x1200"},
        {"a.y4m", {}, nullptr, nullptr, "35043/500", "5:6", "4:3", "yuv444p", "320x200 => 320x240"},
        {"a.gif", {}, nullptr, nullptr, "", "", "", "", "640x480"},
        {"s1.gif", {"--scale", "1"}, nullptr, nullptr, "", "", "", "", "320x200"},
        // FFmpeg and mpv take PNG's pHYs the other way round: 6:5 where the file says 5:6.
        {"still.png", {}, nullptr, nullptr, "", "6:5", "", "pal8", "320x200 => 384x200"},
        {"s2.png", {"--scale", "2"}, nullptr, nullptr, "", "", "", "pal8", "640x480"},
        // The README's recipes.
        {"from-y4m.mp4",
         {},
         "ffmpeg -v error -i - -pix_fmt yuv420p from-y4m.mp4 < stream.y4m",
         "stream.y4m",
         "35043/500",
         "5:6",
         "4:3",
         "yuv420p",
         "320x200 => 320x240"},
        {"from-png.mp4",
         {"--scale", "2"},
         "ffmpeg -v error -framerate 35043/500 -i seq/f%05d.png -pix_fmt yuv420p from-png.mp4",
         "seq/f%05d.png",
         "35043/500",
         "N/A",
         "N/A",
         "yuv420p",
         "640x480"},
        {"from-phys.mp4",
         {},
         "ffmpeg -v error -framerate 35043/500 -i phys/f%05d.png -vf setsar=5/6 -pix_fmt yuv420p "
         "from-phys.mp4",
         "phys/f%05d.png",
         "35043/500",
         "5:6",
         "4:3",
         "yuv420p",
         "320x200 => 320x240"},
    };
    const fs::path dir = test_support::fresh_test_folder("intro-players");
    for (const Format& f : formats) {
        SCOPED_TRACE(f.file);
        const std::string recorded = f.recorded != nullptr ? f.recorded : f.file;
        std::vector<std::string> arguments = {"--quiet", "--record", (dir / recorded).string(),
                                              "--frames", frames};
        arguments.insert(arguments.end(), f.extra.begin(), f.extra.end());
        const Outcome outcome = test_support::run_program(STARSCROLL_BINARY, arguments, dir);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        if (f.recipe != nullptr) {
            const Outcome made = test_support::run_shell(
                "cd " + shell_quote(dir.string()) + " && (" + f.recipe + ")", dir);
            ASSERT_EQ(made.status, 0) << f.recipe << ": " << made.err;
        }
        const std::string file = (dir / f.file).string();

        const std::string probed =
            test_support::run_shell(
                "ffprobe -v error -select_streams v:0 -show_entries "
                "stream=r_frame_rate,sample_aspect_ratio,display_aspect_ratio,"
                "pix_fmt -of default=noprint_wrappers=1 " +
                    shell_quote(file),
                dir)
                .out;
        const std::pair<const char*, const char*> expected[] = {
            {"r_frame_rate", f.rate},
            {"sample_aspect_ratio", f.sample_aspect},
            {"display_aspect_ratio", f.display_aspect},
            {"pix_fmt", f.pixel_format}};
        for (const auto& [key, value] : expected) {
            if (*value != '\0') {
                EXPECT_EQ(entry(probed, key), value) << key << " in\n" << probed;
            }
        }

        const Outcome played = test_support::run_shell(
            "mpv --no-config --msg-level=all=v --vo=null --ao=null --untimed " + shell_quote(file),
            dir);
        EXPECT_EQ(played.status, 0) << played.err;
        const std::string log = played.out + played.err;
        const std::size_t shown = log.find("VO: [null] ");
        EXPECT_NE(log.find(std::string("VO: [null] ") + f.mpv_size + " "), std::string::npos)
            << "mpv showed " << (shown == std::string::npos ? log : log.substr(shown, 60));
        EXPECT_NE(log.find("Exiting... (End of file)"), std::string::npos) << log;
    }
    fs::remove_all(dir);
}

}  // namespace
