// SPDX-License-Identifier: GPL-2.0-or-later
// The built program recording each format, read back with decoders of its own (giflib, FFmpeg's
// tools, a YUV4MPEG2 parser) and compared with the PNG pictures of the same frames.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/program_runner.h"
#include "support/reference_recording.h"

#ifdef HAVE_GIF_READER
#include <gif_lib.h>
#endif

namespace fs = std::filesystem;

namespace {

using test_support::files_in;
using test_support::Outcome;
using test_support::read_text;
using test_support::shell_quote;

Outcome run_intro(const std::vector<std::string>& arguments, const fs::path& scratch) {
    return test_support::run_program(STARSCROLL_BINARY, arguments, scratch);
}

constexpr int loop_frames = test_support::reference_loop_frames;
// A recording goes on for 64 pictures after the frames asked for with --frames: the fade at the
// end. So --frames 2 gives 66 pictures.
constexpr int pictures = loop_frames + 64;
// The same rate as the 35043/500 in the Y4M header: 35043 / 500 = 70.086 pictures a second.
constexpr double refresh_hz = 70.086;

// The reference recording, the PNG sequence of the same run: what every other format must show.
class RecordingTest : public testing::Test {
  protected:
    void SetUp() override { dir_ = test_support::fresh_test_folder("intro-recording"); }
    void TearDown() override { fs::remove_all(dir_); }

    // The test's folder also serves as scratch space for the run, and several tests list it
    // afterwards, so nothing but recordings may remain in it.
    Outcome run(const std::vector<std::string>& arguments) const {
        return run_intro(arguments, dir_);
    }

    // Picture `number` as 8-bit R, G, B per pixel.
    static std::vector<std::uint8_t> reference_rgb(int number) {
        const auto png = test_support::reference_picture(static_cast<std::uint64_t>(number));
        EXPECT_TRUE(png.has_value())
            << test_support::reference_file(static_cast<std::uint64_t>(number));
        std::vector<std::uint8_t> rgb;
        // The palette holds three bytes for each colour, so index 2 stands for bytes 6 to 8. The
        // product is worked out as int and does not wrap at 255.
        for (std::uint8_t index : png->pixels) {
            rgb.insert(rgb.end(), png->palette.begin() + index * 3,
                       png->palette.begin() + index * 3 + 3);
        }
        return rgb;
    }

    fs::path dir_;
};

#ifdef HAVE_GIF_READER
// Picture `rgb` (320 x 200) as --scale N shows it in GIF and PNG: 320N x 240N, each pixel N
// columns wide, each row of the result showing the picture's row under its middle.
std::vector<std::uint8_t> square_pixels(const std::vector<std::uint8_t>& rgb, int scale) {
    // Scale 0 stands for a run without --scale, where the GIF keeps the 320 x 200 pixels as they
    // are.
    if (scale == 0) {
        return rgb;
    }
    const int width = 320 * scale, height = 240 * scale;
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        // The half moves from the top of the result's row to its middle. At scale 2, y = 1 gives
        // 0.63, so row 0, and y = 2 gives 1.04, so row 1: row 0 is shown twice, row 1 three times.
        const int row = static_cast<int>((y + 0.5) * 200.0 / height);
        for (int x = 0; x < width; ++x) {
            const auto at = rgb.begin() + (row * 320 + x / scale) * 3;
            out.insert(out.end(), at, at + 3);
        }
    }
    return out;
}

// Frame after frame painted onto one canvas, as a browser shows them: by default at 4:3 with
// square pixels (640 x 480), and with --scale 1 as recorded (320 x 200).
TEST_F(RecordingTest, GifShowsThePicturesAtTheirTimesAndLoops) {
    struct Case {
        std::vector<std::string> options;
        int scale;  // as square_pixels takes it
    };
    for (const Case& c : {Case{{}, 2}, Case{{"--scale", "1"}, 0}}) {
        const int scale = c.scale;
        SCOPED_TRACE(c.options.empty() ? "no --scale" : "--scale 1");
        std::vector<std::string> arguments = {"--frames", std::to_string(loop_frames)};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const std::string gif = (dir_ / "a.gif").string();
        arguments.insert(arguments.begin(), {"--record", gif});
        const Outcome first = run(arguments);
        ASSERT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(first.out, "\r\nCode by Tolvane.\r\n");
        arguments[1] = (dir_ / "b.gif").string();
        ASSERT_EQ(run(arguments).status, 0);
        EXPECT_TRUE(read_text(gif) == read_text(dir_ / "b.gif")) << "two runs gave different GIFs";

        const int width = scale == 0 ? 320 : 320 * scale;
        const int height = scale == 0 ? 200 : 240 * scale;
        int error = 0;
        GifFileType* file = DGifOpenFileName(gif.c_str(), &error);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(DGifSlurp(file), GIF_OK);
        ASSERT_EQ(file->SWidth, width);
        ASSERT_EQ(file->SHeight, height);
        ASSERT_GT(file->ImageCount, 40);

        bool loops_forever = false;
        for (int i = 0; i < file->SavedImages[0].ExtensionBlockCount; ++i) {
            const ExtensionBlock& block = file->SavedImages[0].ExtensionBlocks[i];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0") {
                const ExtensionBlock& count = file->SavedImages[0].ExtensionBlocks[i + 1];
                loops_forever = count.ByteCount == 3 && count.Bytes[1] == 0 && count.Bytes[2] == 0;
            }
        }
        EXPECT_TRUE(loops_forever);

        std::vector<std::uint8_t> canvas(
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
        int elapsed = 0;  // centiseconds
        for (int frame = 0; frame < file->ImageCount; ++frame) {
            const SavedImage& image = file->SavedImages[frame];
            GraphicsControlBlock control;
            ASSERT_EQ(DGifSavedExtensionToGCB(file, frame, &control), GIF_OK);
            EXPECT_GE(control.DelayTime, 2) << "browsers slow down shorter delays";
            EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
            const ColorMapObject* map =
                image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : file->SColorMap;
            const GifImageDesc& d = image.ImageDesc;
            ASSERT_LE(d.Left + d.Width, width);
            ASSERT_LE(d.Top + d.Height, height);
            for (int y = 0; y < d.Height; ++y) {
                for (int x = 0; x < d.Width; ++x) {
                    const int index = image.RasterBits[y * d.Width + x];
                    if (index == control.TransparentColor) {
                        continue;
                    }
                    std::uint8_t* at = canvas.data() + ((d.Top + y) * width + d.Left + x) * 3;
                    at[0] = map->Colors[index].Red;
                    at[1] = map->Colors[index].Green;
                    at[2] = map->Colors[index].Blue;
                }
            }
            // The picture on show is the one whose time has come.
            const int number = static_cast<int>(std::lround(elapsed / 100.0 * refresh_hz)) + 1;
            ASSERT_TRUE(canvas == square_pixels(reference_rgb(number), scale))
                << "frame " << frame << ", picture " << number;
            EXPECT_EQ(image.ImageDesc.ColorMap != nullptr, number > loop_frames + 1)
                << "a colour table of its own only in the fade; frame " << frame;
            elapsed += control.DelayTime;
        }
        EXPECT_NEAR(elapsed / 100.0, pictures / refresh_hz, 1 / refresh_hz);
        DGifCloseFile(file, &error);
    }
}
#endif

// Decodes frame `index` of a video to 8-bit R, G, B.
std::vector<std::uint8_t> decode_frame(const std::string& video, int index, const fs::path& dir) {
    const fs::path raw = dir / "frame.rgb";
    const std::string command = "ffmpeg -v error -y -i " + shell_quote(video) +
                                " -vf 'select=eq(n\\," + std::to_string(index) +
                                ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 " +
                                shell_quote(raw.string());
    const Outcome decoded = test_support::run_shell(command, dir);
    EXPECT_EQ(decoded.status, 0) << command << ": " << decoded.err;
    const std::string bytes = read_text(raw);
    fs::remove(raw);
    return {bytes.begin(), bytes.end()};
}

std::string probe(const std::string& file, const std::string& entries, const fs::path& dir) {
    // Counting frames makes ffprobe decode the whole stream, so nb_read_frames is what was really
    // found and not a number from the header.
    const Outcome outcome = test_support::run_shell(
        "ffprobe -v error -count_frames -select_streams v:0 "
        "-show_entries stream=" +
            entries + " -of default=noprint_wrappers=1 " + shell_quote(file),
        dir);
    return outcome.out;
}

TEST_F(RecordingTest, VideosHoldEveryPictureSharplyAtTheDisplayRate) {
    if (!test_support::tool_on_path("ffprobe") || !test_support::tool_on_path("ffmpeg")) {
        GTEST_SKIP() << "ffmpeg's tools are not installed";
    }
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        const char* codec;
        unsigned scale_x, scale_y;
        const char* aspect;
    };
    // Without --scale a pixel becomes 5 x 6, which gives 1600 x 1200, already 4:3 with square
    // pixels. At --scale 2 the video is 640 x 400 and needs the 5:6 pixel shape: 640 * 5 / 6 to
    // 400 is 4:3.
    const Case cases[] = {
        {"a.mp4", {}, "h264", 5, 6, "1:1"},
        {"a.webm", {}, "vp9", 5, 6, "1:1"},
        {"a.mkv", {"--scale", "2"}, "h264", 2, 2, "5:6"},
    };
    for (const Case& c : cases) {
        const std::string video = (dir_ / c.name).string();
        std::vector<std::string> arguments = {"--record", video, "--frames",
                                              std::to_string(loop_frames)};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const Outcome outcome = run(arguments);
        ASSERT_EQ(outcome.status, 0) << c.name << ": " << outcome.err;
        EXPECT_EQ(outcome.err, "") << c.name;
        // The same options give the same bytes, Matroska's IDs included.
        arguments[1] = (dir_ / (std::string("again-") + c.name)).string();
        ASSERT_EQ(run(arguments).status, 0) << c.name;
        EXPECT_TRUE(read_text(video) == read_text(arguments[1])) << c.name << ": two runs differ";
        const unsigned width = 320 * c.scale_x, height = 200 * c.scale_y;
        const std::string streams =
            probe(video, "codec_name,width,height,sample_aspect_ratio,nb_read_frames", dir_);
        EXPECT_NE(streams.find(std::string("codec_name=") + c.codec), std::string::npos) << streams;
        EXPECT_NE(streams.find("width=" + std::to_string(width)), std::string::npos) << streams;
        EXPECT_NE(streams.find("height=" + std::to_string(height)), std::string::npos) << streams;
        EXPECT_NE(streams.find(std::string("sample_aspect_ratio=") + c.aspect), std::string::npos)
            << streams;
        EXPECT_NE(streams.find("nb_read_frames=" + std::to_string(pictures)), std::string::npos)
            << streams;
        // Matroska keeps times in milliseconds, so its rate is the nearest fraction to them.
        const std::string rate = probe(video, "avg_frame_rate", dir_);
        // The answer looks like "avg_frame_rate=35043/500". Reading the first number stops at the
        // slash, and the second starts just after it.
        const std::size_t slash = rate.find('/');
        ASSERT_NE(slash, std::string::npos) << rate;
        const double fps =
            std::stod(rate.substr(rate.find('=') + 1)) / std::stod(rate.substr(slash + 1));
        EXPECT_NEAR(fps, refresh_hz, 0.001) << c.name;

        // Frame 50, mid-message: close to the picture everywhere, and the band's thin red
        // strokes still red, the black between them still black.
        const std::vector<std::uint8_t> decoded = decode_frame(video, 49, dir_);
        // Must hold before the loops, which reach into the decoded bytes by position.
        ASSERT_EQ(decoded.size(), std::size_t{width} * height * 3) << c.name;
        const std::vector<std::uint8_t> picture = reference_rgb(50);
        double total_error = 0;
        int red_kept = 0, red = 0, black_kept = 0, black = 0;
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < width; ++x) {
                // Division takes each video pixel back to the one it was enlarged from: at 5 x 6,
                // column 7 of row 13 is column 1 of row 2.
                const std::uint8_t* want =
                    picture.data() + ((y / c.scale_y) * 320 + x / c.scale_x) * 3;
                const std::uint8_t* got = decoded.data() + (std::size_t{y} * width + x) * 3;
                for (int k = 0; k < 3; ++k) {
                    total_error += std::abs(int{want[k]} - int{got[k]});
                }
                // 4:2:0 shares a colour sample between two columns, which straddle a block's
                // edge when it is odd: there only the brightness can be exact.
                const unsigned row = y / c.scale_y;
                // At 5 columns a pixel the first and the last of each five are left out, since
                // either may share its colour with the neighbour. At 2 columns the pairs fall
                // within one pixel, and nothing is left out.
                const bool block_edge =
                    c.scale_x % 2 == 1 && (x % c.scale_x == 0 || x % c.scale_x == c.scale_x - 1);
                // Only picture rows 90 to 98 count for the colour check; the average error above
                // takes in the whole picture.
                if (row < 90 || row > 98 || block_edge) {
                    continue;
                }
                // Clear red and full black are counted; shades between them belong to neither, as
                // there is no sharp answer for them.
                if (want[0] > 150) {
                    ++red;
                    red_kept += got[0] > 150 && got[1] < 60 && got[2] < 60 ? 1 : 0;
                } else if (want[0] == 0) {
                    ++black;
                    black_kept += got[0] < 40 && got[1] < 40 && got[2] < 40 ? 1 : 0;
                }
            }
        }
        // The average over all channels, in steps of 255: it catches a general shift of colour or
        // place, which the counts in the band could miss.
        EXPECT_LT(total_error / (3.0 * width * height), 2.0) << c.name;
        // Makes sure that the band really was in the picture, so that the shares below rest on
        // enough pixels.
        ASSERT_GT(red, 1000) << c.name;
        // More than 99 in 100 must have survived: of 2000, at least 1981. The comparison is
        // strict, so it would also fail if there were none at all.
        EXPECT_GT(red_kept, red * 99 / 100) << c.name << ": " << red_kept << " of " << red;
        EXPECT_GT(black_kept, black * 99 / 100) << c.name << ": " << black_kept << " of " << black;
    }
}

// Limited-range BT.601, worked out here independently of the recorder.
void expect_yuv_of(const std::vector<std::uint8_t>& rgb, const std::uint8_t* y_plane,
                   const std::uint8_t* u_plane, const std::uint8_t* v_plane, int number) {
    // 64000 is 320 x 200, one sample of each plane for every pixel, as colour is not shared
    // between pixels here.
    for (std::size_t i = 0; i < 64000; ++i) {
        const double r = rgb[i * 3] / 255.0, g = rgb[i * 3 + 1] / 255.0, b = rgb[i * 3 + 2] / 255.0;
        const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
        // Brightness runs from 16 to 235, the two colour differences from 16 to 240 around 128.
        // Pure red has a luma of 0.299, which gives Y 81, U 90 and V 240.
        const auto y = static_cast<int>(std::lround(16 + 219 * luma));
        const auto u = static_cast<int>(std::lround(128 + 224 * (b - luma) / 1.772));
        const auto v = static_cast<int>(std::lround(128 + 224 * (r - luma) / 1.402));
        ASSERT_EQ(y_plane[i], y) << "picture " << number << ", pixel " << i;
        ASSERT_EQ(u_plane[i], u) << "picture " << number << ", pixel " << i;
        ASSERT_EQ(v_plane[i], v) << "picture " << number << ", pixel " << i;
    }
}

TEST_F(RecordingTest, Y4mOnStandardOutputIsExactWithTheCreditOnStderr) {
    const Outcome stream = run({"--record", "-", "--frames", std::to_string(loop_frames)});
    ASSERT_EQ(stream.status, 0) << stream.err;
    EXPECT_EQ(stream.err, "\r\nCode by Tolvane.\r\n") << "the credit goes to stderr";
    // The rate, the 5:6 pixel shape and the limited range are all in this one line, so a reader
    // needs no options. C444 stands for three planes of full size.
    const std::string header = "YUV4MPEG2 W320 H200 F35043:500 Ip A5:6 C444 XCOLORRANGE=LIMITED\n";
    ASSERT_TRUE(stream.out.starts_with(header)) << stream.out.substr(0, 80);
    // Each picture is the six bytes "FRAME\n" and three planes of 64000 bytes: 192006 in all.
    const std::size_t frame_size = 6 + 3 * 64000;
    // An exact size, so any stray text on standard output would show, and every position used
    // below lies within the data.
    ASSERT_EQ(stream.out.size(), header.size() + pictures * frame_size);
    for (int number = 1; number <= pictures; ++number) {
        const std::size_t at = header.size() + static_cast<std::size_t>(number - 1) * frame_size;
        ASSERT_EQ(stream.out.substr(at, 6), "FRAME\n");
        // The planes follow each other in the order Y, U, V, 64000 bytes apart.
        const auto* planes = reinterpret_cast<const std::uint8_t*>(stream.out.data() + at + 6);
        expect_yuv_of(reference_rgb(number), planes, planes + 64000, planes + 128000, number);
        // A failed ASSERT in the helper leaves only the helper. Without this check the loop would
        // go on and report every further picture too.
        if (testing::Test::HasFatalFailure()) {
            return;
        }
    }

    const Outcome file =
        run({"--record", (dir_ / "a.y4m").string(), "--frames", std::to_string(loop_frames)});
    ASSERT_EQ(file.status, 0) << file.err;
    // With the video going to a file, standard output is free and the credit appears there
    // instead.
    EXPECT_EQ(file.out, "\r\nCode by Tolvane.\r\n");
    EXPECT_TRUE(read_text(dir_ / "a.y4m") == stream.out) << "the file and the stream differ";
}

TEST_F(RecordingTest, StillIsTheLastFrameOfTheLoop) {
    const Outcome outcome =
        run({"--record", (dir_ / "shot.png").string(), "--frames", std::to_string(loop_frames)});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // One picture under the plain name: the frames before it leave no files behind.
    EXPECT_EQ(files_in(dir_), std::vector<std::string>{"shot.png"});
    // Byte for byte the file that the sequence has for the last frame of the loop, so the still
    // comes from before the 64 pictures of the fade.
    EXPECT_TRUE(read_text(dir_ / "shot.png") ==
                read_text(test_support::reference_file(loop_frames)));
}

// --scale makes the still 4:3 with square pixels, each row repeated two or three times in turn.
TEST_F(RecordingTest, ScaledStillHasSquarePixelsAt4By3) {
    const Outcome outcome = run({"--record", (dir_ / "shot.png").string(), "--frames",
                                 std::to_string(loop_frames), "--scale", "2"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto shot = test_support::read_png(dir_ / "shot.png");
    const auto reference = test_support::reference_picture(loop_frames);
    // Both pictures have to be readable before either is looked into.
    ASSERT_TRUE(shot && reference);
    EXPECT_EQ(shot->width, 640u);
    EXPECT_EQ(shot->height, 480u);
    // Equal densities in both directions are how a PNG says that its pixels are square.
    EXPECT_EQ(shot->pixels_per_unit_x, shot->pixels_per_unit_y);
    // With equal palettes it is enough to compare colour indices below.
    EXPECT_EQ(shot->palette, reference->palette);
    std::vector<int> repeats;  // how often each of the picture's rows is shown
    for (unsigned y = 0; y < 480; ++y) {
        // The middle of the row in whole numbers: (y + 0.5) * 200 / 480 with the half multiplied
        // out. y = 1 gives 300 / 480 = 0, and y = 2 gives 500 / 480 = 1.
        const unsigned row = (y * 200 + 100) / 480;  // the row under the middle of row y
        for (unsigned x = 0; x < 640; ++x) {
            ASSERT_EQ(shot->pixels[y * 640 + x], reference->pixels[row * 320 + x / 2])
                << x << ", " << y;
        }
        // Rows come in order, so a row number equal to the number of counters is the first sight
        // of a new row; otherwise the last counter goes up.
        if (row == repeats.size()) {
            repeats.push_back(0);
        }
        ++repeats.back();
    }
    ASSERT_EQ(repeats.size(), 200u);
    EXPECT_EQ(std::vector<int>(repeats.begin(), repeats.begin() + 5),
              (std::vector<int>{2, 3, 2, 3, 2}));
}

TEST_F(RecordingTest, MissingFoldersOfTheTargetAreMade) {
    const Outcome sequence =
        run({"--record", (dir_ / "out" / "f%05d.png").string(), "--frames", "2", "--quiet"});
    ASSERT_EQ(sequence.status, 0) << sequence.err;
    const std::vector<std::string> written = files_in(dir_ / "out");
    // The two frames asked for and the 64 of the fade, each in a file of its own.
    ASSERT_EQ(written.size(), 2u + 64u);
    EXPECT_EQ(written.front(), "f00001.png");
    // Two levels are missing here, so making just the last folder would not be enough.
    const Outcome gif = run({"--record", (dir_ / "a" / "b" / "c.gif").string(), "--frames", "2"});
    ASSERT_EQ(gif.status, 0) << gif.err;
    EXPECT_EQ(files_in(dir_ / "a" / "b"), std::vector<std::string>{"c.gif"});
}

TEST_F(RecordingTest, RefusedBeforeAnyWorkWithOneLine) {
    // A plain file where two of the targets need a folder, once directly above the recording and
    // once further up.
    std::ofstream(dir_ / "file") << "x";
    const std::vector<std::vector<std::string>> cases = {
        {"--record", (dir_ / "a.avi").string()},
        {"--record", (dir_ / "a").string()},
        {"--record", (dir_ / "file" / "a.mp4").string()},
        {"--record", (dir_ / "file" / "deeper" / "a.png").string()},
        {"--record", (dir_ / ".webm").string()},
    };
    for (const auto& arguments : cases) {
        const Outcome outcome = run(arguments);
        EXPECT_NE(outcome.status, 0) << arguments[1];
        EXPECT_EQ(outcome.out, "") << arguments[1];
        // One line and no more, so the reason is not followed by help text or a second message.
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_TRUE(outcome.err.starts_with("starscroll: ")) << outcome.err;
    }
    // None of the refused runs may leave a folder, a temporary file or an empty recording.
    EXPECT_EQ(files_in(dir_), std::vector<std::string>{"file"});
}

// A recording that cannot be finished leaves no temporary file, and an older recording of the
// same name as it was.
class InterruptedRecordingTest : public RecordingTest {
  protected:
    // The list of names shows that no temporary was left, and the content that the older recording
    // was neither replaced nor cut short.
    void expect_only_the_old_file(const fs::path& folder, const std::string& name) {
        EXPECT_EQ(files_in(folder), std::vector<std::string>{name});
        EXPECT_EQ(read_text(folder / name), "old") << name;
    }
};

TEST_F(InterruptedRecordingTest, AFullDiskLeavesTheOldFileAlone) {
    const fs::path tiny = dir_ / "tiny";
    const test_support::SmallFileSystem small(tiny);
    if (!small.mounted()) {
        GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    }
    for (const char* name : {"a.gif", "a.mp4", "a.webm", "a.y4m", "a.png"}) {
        std::ofstream(tiny / name) << "old";
        // A still is small and would fit on the disk, so 60000 bytes are taken up first. The other
        // formats outgrow it by themselves and get an empty filler.
        std::ofstream(tiny / "filler")
            << std::string(std::string(name) == "a.png" ? 60000 : 0, 'f');
        const Outcome outcome = run({"--record", (tiny / name).string(), "--frames", "300"});
        // Removed before the checks, which allow only the old recording in the folder.
        fs::remove(tiny / "filler");
        EXPECT_EQ(outcome.status, 1) << name;
        // The credit belongs to a finished recording, so standard output stays empty here.
        EXPECT_EQ(outcome.out, "") << name << ": no credit after a failed recording";
        EXPECT_NE(outcome.err.find("No space left on device"), std::string::npos)
            << name << ": " << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        expect_only_the_old_file(tiny, name);
        // Gives the space back, so that the next format starts from the same state.
        fs::remove(tiny / name);
    }
}

TEST_F(InterruptedRecordingTest, CtrlCLeavesTheOldFileAlone) {
    for (const char* name : {"a.gif", "a.mp4"}) {
        std::ofstream(dir_ / name) << "old";
        test_support::Child intro(
            {STARSCROLL_BINARY, "--record", (dir_ / name).string(), "--frames", "1000000000"}, {});
        // Once its temporary file exists the recording is under way.
        for (int wait = 0; wait < 1000 && files_in(dir_).size() < 2; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        intro.signal(SIGINT);
        const auto outcome = intro.wait();
        ASSERT_TRUE(outcome) << name << ": did not end after Ctrl+C";
        EXPECT_EQ(outcome->status, 130) << name;
        const std::string& said = outcome->err;
        EXPECT_NE(said.find("interrupted"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        expect_only_the_old_file(dir_, name);
        fs::remove(dir_ / name);
    }
}

}  // namespace
