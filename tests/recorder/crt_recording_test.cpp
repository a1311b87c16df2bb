// SPDX-License-Identifier: GPL-2.0-or-later
// Recordings with the CRT look: a still, a sequence and video frames, read back by libpng and
// FFmpeg, must be the look's processor tables' own pictures of the same frames; GIF and Y4M
// refuse the look before they write anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "host/look/crt_scaler.h"
#include "host/recorder/crt_frames.h"
#include "support/files.h"
#include "support/intro_run.h"
#include "support/png_reader.h"
#include "support/program_runner.h"

namespace fs = std::filesystem;

namespace {

using test_support::files_in;
using test_support::Outcome;
using test_support::shell_quote;

// The pictures these tests record, kept from one run of the intro with the same frame count.
constexpr std::uint64_t loop_frames = 60;
const StoredPicture& intro_picture(std::uint64_t number) {
    static const auto run = test_support::run_intro_keeping(
        test_support::pictures_in({1, loop_frames, 100}), loop_frames);
    return run.pictures.at(number);
}

// The picture as the look's tables draw it at width x height: R, G, B per pixel.
std::vector<std::uint8_t> crt_rgb(const StoredPicture& picture, unsigned width, unsigned height) {
    CrtScaler scaler;
    scaler.set_size(static_cast<int>(width), static_cast<int>(height));
    std::vector<std::uint32_t> words(std::size_t{width} * height);
    scaler.scale(picture.pixels, picture.dac, words.data(), std::size_t{width} * 4);
    std::vector<std::uint8_t> rgb;
    rgb.reserve(words.size() * 3);
    for (const std::uint32_t word : words) {
        rgb.insert(rgb.end(),
                   {static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
                    static_cast<std::uint8_t>(word)});
    }
    return rgb;
}

// Bands drawn side by side (as a video's pictures are) give the colours of one drawing, at the
// sizes where the beams repeat rows and where they fade.
TEST(CrtFrames, BandsDrawTheSameColoursAsOne) {
    const Picture picture = intro_picture(loop_frames).view();
    for (const auto& [width, height] : {std::pair{1600u, 1200u}, std::pair{1280u, 960u}}) {
        CrtFrames whole(width, height);
        CrtFrames bands = whole;
        const std::span<const std::uint32_t> drawn_whole = whole.draw(picture);
        const std::vector<std::uint32_t> one(drawn_whole.begin(), drawn_whole.end());
        std::vector<std::pair<unsigned, unsigned>> drawn;
        std::mutex mutex;
        const auto words = bands.draw(picture, 7, [&](unsigned first, unsigned end) {
            const std::lock_guard lock(mutex);
            drawn.emplace_back(first, end);
        });
        EXPECT_TRUE(std::ranges::equal(one, words)) << width << " x " << height;
        std::ranges::sort(drawn);
        ASSERT_EQ(drawn.size(), 7u);
        EXPECT_EQ(drawn.front().first, 0u);
        EXPECT_EQ(drawn.back().second, height);
        for (std::size_t band = 1; band < drawn.size(); ++band) {
            EXPECT_EQ(drawn[band].first, drawn[band - 1].second);
            EXPECT_EQ(drawn[band].first % 2, 0u) << "a band begins on an even row";
        }
    }
}

class CrtRecordingTest : public testing::Test {
  protected:
    void SetUp() override { dir_ = test_support::fresh_test_folder("intro-crt-recording"); }
    void TearDown() override { fs::remove_all(dir_); }

    Outcome record(const std::string& name, const std::vector<std::string>& extra) const {
        std::vector<std::string> arguments = {
            "--quiet", "--record", (dir_ / name).string(), "--frames", std::to_string(loop_frames),
            "--look",  "crt"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return test_support::run_program(STARSCROLL_BINARY, arguments, dir_);
    }

    fs::path dir_;
};

// Truecolour at 4:3 with square pixels, each pixel exactly the look's: whole by default, with the
// beams fading in at --scale 4 (960 lines, 2.4 device pixels a line), plain pixels at --scale 2.
TEST_F(CrtRecordingTest, PngPicturesAreTheLooksOwnPixels) {
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        std::vector<std::uint64_t> pictures;  // the files' numbers; none for the still
        unsigned width, height;
    };
    const Case cases[] = {
        {"still.png", {}, {}, 1600, 1200},
        {"s2.png", {"--scale", "2"}, {}, 640, 480},
        {"seq/f%03d.png", {"--scale", "4"}, {1, 100}, 1280, 960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = record(c.name, c.extra);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        std::vector<std::pair<fs::path, std::uint64_t>> files;
        if (c.pictures.empty()) {
            files.emplace_back(dir_ / c.name, loop_frames);
        } else {
            EXPECT_EQ(files_in(dir_ / "seq").size(), loop_frames + 64);
            for (const std::uint64_t number : c.pictures) {
                char name[16];
                std::snprintf(name, sizeof name, "f%03u.png", static_cast<unsigned>(number));
                files.emplace_back(dir_ / "seq" / name, number);
            }
        }
        for (const auto& [file, number] : files) {
            const auto png = test_support::read_png(file);
            ASSERT_TRUE(png) << file;
            EXPECT_EQ(png->width, c.width);
            EXPECT_EQ(png->height, c.height);
            EXPECT_EQ(png->colour_type, 2) << "truecolour";
            EXPECT_EQ(png->bit_depth, 8);
            EXPECT_EQ(png->pixels_per_unit_x, 0u) << "no pHYs chunk: square pixels";
            const std::vector<std::uint8_t> want =
                crt_rgb(intro_picture(number), c.width, c.height);
            ASSERT_EQ(png->pixels.size(), want.size());
            const auto differs = std::mismatch(want.begin(), want.end(), png->pixels.begin());
            EXPECT_TRUE(differs.first == want.end())
                << file << ": pixel " << (differs.first - want.begin()) / 3 << " differs";
        }
    }
}

// Limited-range BT.709 (the video is HD), worked out here independently of the recorder: Y' of
// every pixel, Cb and Cr of the mean colour of each 2 x 2 pixels.
struct Planes {
    std::vector<double> y, cb, cr;
};
Planes bt709_420(const std::vector<std::uint8_t>& rgb, unsigned width, unsigned height) {
    constexpr double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
    Planes planes;
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
        planes.y.push_back(
            16 + 219 * (kr * rgb[i * 3] + kg * rgb[i * 3 + 1] + kb * rgb[i * 3 + 2]) / 255);
    }
    for (unsigned cy = 0; cy < height / 2; ++cy) {
        for (unsigned cx = 0; cx < width / 2; ++cx) {
            double r = 0, g = 0, b = 0;
            for (const unsigned dy : {0u, 1u}) {
                for (const unsigned dx : {0u, 1u}) {
                    const std::size_t at = (std::size_t{cy * 2 + dy} * width + cx * 2 + dx) * 3;
                    r += rgb[at] / 1020.0;
                    g += rgb[at + 1] / 1020.0;
                    b += rgb[at + 2] / 1020.0;
                }
            }
            const double luma = kr * r + kg * g + kb * b;
            planes.cb.push_back(128 + 224 * (b - luma) / (2 * (1 - kb)));
            planes.cr.push_back(128 + 224 * (r - luma) / (2 * (1 - kr)));
        }
    }
    return planes;
}

// Frame `index` of a video as FFmpeg decodes it, in the stream's own 4:2:0 planes.
std::string decode_yuv(const fs::path& video, int index, const fs::path& dir) {
    const fs::path raw = dir / "frame.yuv";
    const Outcome decoded = test_support::run_shell(
        "ffmpeg -v error -y -i " + shell_quote(video.string()) + " -vf 'select=eq(n\\," +
            std::to_string(index) + ")' -frames:v 1 -f rawvideo -pix_fmt yuv420p " +
            shell_quote(raw.string()),
        dir);
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    std::string bytes = test_support::read_text(raw);
    fs::remove(raw);
    return bytes;
}

// The mean error of a decoded plane against the one worked out, over the samples that are lit
// (away from black's level `dark`, in either), and the share of those off by more than 3 levels.
struct Error {
    double mean = 0;
    double far_share = 0;
    std::size_t lit = 0;
};
Error plane_error(const std::vector<double>& want, const std::uint8_t* got, double dark) {
    Error error;
    std::size_t far = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (std::abs(want[i] - dark) < 4 && std::abs(got[i] - dark) < 4) {
            continue;
        }
        const double off = std::abs(want[i] - got[i]);
        error.mean += off;
        far += off > 3 ? 1 : 0;
        ++error.lit;
    }
    error.mean /= static_cast<double>(std::max<std::size_t>(error.lit, 1));
    error.far_share =
        static_cast<double>(far) / static_cast<double>(std::max<std::size_t>(error.lit, 1));
    return error;
}

// A video frame is the look's picture of its frame at 1600 x 1200 with square pixels, as far as
// 4:2:0 and the codec keep it. Over the lit samples (most are black) H.264 at CRF 16 stays within
// about a level on average, VP9 in its realtime mode within two, and a frame off by more than 3
// levels is rare; sharp 5 x 6 blocks in its place are 7 levels off on average, nearly everywhere.
TEST_F(CrtRecordingTest, VideoFramesAreTheLooksPicturesThroughTheCodec) {
    if (!test_support::tool_on_path("ffprobe") || !test_support::tool_on_path("ffmpeg")) {
        GTEST_SKIP() << "ffmpeg's tools are not installed";
    }
    struct Case {
        const char* name;
        double mean;       // the mean error of a lit sample allowed, in levels
        double far_share;  // the share of lit samples allowed more than 3 levels off
    };
    const Case cases[] = {{"a.mp4", 1.5, 0.1}, {"a.webm", 3.0, 0.4}};
    constexpr unsigned width = 1600, height = 1200;
    constexpr std::size_t luma = std::size_t{width} * height;
    const Planes want =
        bt709_420(crt_rgb(intro_picture(loop_frames), width, height), width, height);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = record(c.name, {});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const std::string streams = test_support::run_shell(
                                        "ffprobe -v error -select_streams v:0 -show_entries "
                                        "stream=width,height,sample_aspect_ratio -of "
                                        "default=noprint_wrappers=1 " +
                                            shell_quote((dir_ / c.name).string()),
                                        dir_)
                                        .out;
        EXPECT_EQ(streams, "width=1600\nheight=1200\nsample_aspect_ratio=1:1\n");
        // The last frame of the loop, the band and the stars at their brightest.
        const std::string decoded = decode_yuv(dir_ / c.name, loop_frames - 1, dir_);
        ASSERT_EQ(decoded.size(), luma * 3 / 2);
        const auto* got = reinterpret_cast<const std::uint8_t*>(decoded.data());
        const std::pair<const char*, Error> planes[] = {
            {"Y'", plane_error(want.y, got, 16)},
            {"Cb", plane_error(want.cb, got + luma, 128)},
            {"Cr", plane_error(want.cr, got + luma + luma / 4, 128)}};
        for (const auto& [plane, error] : planes) {
            EXPECT_GT(error.lit, 1000u) << plane;
            EXPECT_LT(error.mean, c.mean) << plane;
            EXPECT_LT(error.far_share, c.far_share) << plane;
        }
    }
}

// The look is refused where the pictures must stay exact, in the options' one line, before
// anything is written.
TEST_F(CrtRecordingTest, GifAndY4mRefuseTheLook) {
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        const char* format;
    };
    const Case cases[] = {
        {"a.gif", {}, "GIF"},
        {"B.GIF", {"--scale", "2"}, "GIF"},
        {"a.y4m", {}, "YUV4MPEG2"},
        {"-", {}, "YUV4MPEG2"},
    };
    for (const Case& c : cases) {
        const std::string target = c.name == std::string("-") ? "-" : (dir_ / c.name).string();
        std::vector<std::string> arguments = {"--record", target, "--look", "crt"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const Outcome outcome = test_support::run_program(STARSCROLL_BINARY, arguments, dir_);
        EXPECT_EQ(outcome.status, 2) << c.name;
        EXPECT_EQ(outcome.out, "") << c.name;
        EXPECT_EQ(outcome.err, std::string("starscroll: --look crt applies to video and PNG "
                                           "recordings, not to ") +
                                   c.format + "\n");
    }
    EXPECT_EQ(files_in(dir_), std::vector<std::string>{});
}

}  // namespace
