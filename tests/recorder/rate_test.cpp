// SPDX-License-Identifier: GPL-2.0-or-later
// Recordings at a rate of their own (--fps): the rate stage's frames account for every picture,
// players read N/1 and the count the intro's time gives, and the frames decoded by FFmpeg are
// the definition's (host/look/motion_light.h).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/look/crt_model.h"
#include "host/look/motion_light.h"
#include "host/recorder/frame_rate.h"
#include "host/recorder/span_drawing.h"
#include "platform/emulated/vga_timing.h"
#include "support/files.h"
#include "support/intro_run.h"
#include "support/png_reader.h"
#include "support/program_runner.h"

namespace fs = std::filesystem;

namespace {

using test_support::Outcome;
using test_support::shell_quote;

// Keeps what the rate stage hands on.
class FrameList final : public PictureSink {
  public:
    explicit FrameList(std::vector<std::shared_ptr<const SpanFrame>>& frames) : frames_(frames) {}
    void add(const Picture&) override { FAIL() << "a picture behind the rate stage"; }
    void add_frame(std::shared_ptr<const SpanFrame> frame) override {
        frames_.push_back(std::move(frame));
        picture_encoded();
    }
    void finish() override { finished_ = true; }
    bool finished_ = false;

  private:
    std::vector<std::shared_ptr<const SpanFrame>>& frames_;
};

TEST(RateStage, FramesCoverEveryPictureOnceAndEndWithTheLast) {
    StoredPicture picture;
    for (const unsigned fps : {24U, 30U, 50U, 60U, 144U, 240U}) {
        for (const std::uint64_t pictures : {1U, 2U, 69U, 70U, 71U, 832U}) {
            SCOPED_TRACE(std::to_string(fps) + " fps, " + std::to_string(pictures) + " pictures");
            std::vector<std::shared_ptr<const SpanFrame>> frames;
            auto list = std::make_unique<FrameList>(frames);
            FrameList& seen = *list;
            const std::unique_ptr<PictureSink> stage = make_rate_stage(fps, std::move(list));
            for (std::uint64_t number = 1; number <= pictures; ++number) {
                picture.number = number;
                stage->add(picture.view());
            }
            stage->finish();
            EXPECT_TRUE(seen.finished_);
            // As many frames as reach into the pictures' time: ceil(P N / R).
            const double exact = static_cast<double>(pictures) * fps / retrace_hz;
            EXPECT_EQ(frames.size(), static_cast<std::size_t>(std::ceil(exact - 1e-9)));
            EXPECT_EQ(frames_at_rate(pictures, fps), frames.size());
            EXPECT_EQ(stage->pictures_encoded(), frames.size()) << "the progress counts frames";
            std::map<std::uint64_t, double> time_of;
            for (std::size_t at = 0; at < frames.size(); ++at) {
                const SpanFrame& frame = *frames[at];
                EXPECT_EQ(frame.number, at + 1);
                double total = 0;
                for (std::size_t k = 0; k < frame.pictures.size(); ++k) {
                    time_of[frame.pictures[k]->number] += frame.periods[k];
                    total += frame.periods[k];
                }
                // 1/N s each, the last cut where the last picture ends.
                const double span = retrace_hz / fps;
                if (at + 1 < frames.size()) {
                    EXPECT_NEAR(total, span, 1e-9) << "frame " << frame.number;
                } else {
                    EXPECT_GT(total, 0.0);
                    EXPECT_LE(total, span + 1e-9);
                }
                const motion::Span expected{1.0 + static_cast<double>(at) * span,
                                            1.0 + static_cast<double>(at + 1) * span};
                EXPECT_NEAR(frame_span(at, fps).begin, expected.begin, 1e-9);
                EXPECT_NEAR(frame_span(at, fps).end, expected.end, 1e-9);
            }
            ASSERT_EQ(time_of.size(), pictures) << "no picture lost";
            for (const auto& [number, time] : time_of) {
                EXPECT_NEAR(time, 1.0, 1e-9) << "picture " << number << " counted once, whole";
            }
        }
    }
}

// The intro's pictures of a run of `loop_frames` frames and the fade, as --frames makes them.
const std::map<std::uint64_t, StoredPicture>& run_pictures(std::uint64_t loop_frames) {
    static std::map<std::uint64_t, test_support::KeptRun> runs;
    auto found = runs.find(loop_frames);
    if (found == runs.end()) {
        found = runs.emplace(loop_frames, test_support::run_intro_keeping(
                                              test_support::pictures_up_to(100000), loop_frames))
                    .first;
    }
    return found->second.pictures;
}

// Frame `index` at `fps` by the definition alone: the pictures in its span (the last cut at
// the end of the last picture), their light weighted by time, each pixel's sharp colour.
std::vector<Rgb> defined_frame(const std::map<std::uint64_t, StoredPicture>& pictures,
                               std::uint64_t index, unsigned fps) {
    motion::Span span = frame_span(index, fps);
    span.end = std::min(span.end, static_cast<double>(pictures.rbegin()->first) + 1.0);
    std::vector<motion::PictureShare> shares(motion::picture_shares(span, {}));
    motion::picture_shares(span, shares);
    std::vector<Picture> views;
    std::vector<double> periods;
    for (const motion::PictureShare& share : shares) {
        views.push_back(pictures.at(share.picture).view());
        periods.push_back(share.periods);
    }
    auto light = std::make_unique<motion::SpanLight>();
    motion::blend_span_light(views, periods, *light);
    std::vector<Rgb> colours(frame_buffer_size);
    for (std::size_t pixel = 0; pixel < frame_buffer_size; ++pixel) {
        colours[pixel] = motion::span_colour(*light, pixel);
    }
    return colours;
}

// Every frame of a PNG sequence and a GIF at a rate, read back by libpng's reader and decoded
// by FFmpeg, is the definition's frame, byte for byte.
TEST(RateRecordings, EveryFrameIsTheDefinitionsLight) {
    if (!test_support::tool_on_path("ffmpeg")) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    constexpr std::uint64_t loop_frames = 40;
    const auto& pictures = run_pictures(loop_frames);
    const fs::path dir = test_support::fresh_test_folder("intro-rate-frames");
    // Each at the picture's own 320 x 200: a PNG's by default, a GIF's with --scale 1.
    struct Case {
        const char* recorded;
        unsigned fps;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {"seq/f%03d.png", 60, {}},
        {"a.gif", 50, {"--scale", "1"}},
        {"b.gif", 24, {"--scale", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recorded);
        std::vector<std::string> arguments = {"--quiet",
                                              "--record",
                                              (dir / c.recorded).string(),
                                              "--frames",
                                              std::to_string(loop_frames),
                                              "--fps",
                                              std::to_string(c.fps)};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const Outcome outcome = test_support::run_program(STARSCROLL_BINARY, arguments, dir);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const std::uint64_t frames = frames_at_rate(pictures.size(), c.fps);
        // FFmpeg's frames as R, G, B rows: for the GIF, each frame shown for its delay.
        const std::string input =
            (c.extra.empty() ? "-framerate " + std::to_string(c.fps) + " -i " : "-i ") +
            shell_quote(c.recorded);
        const Outcome decoded = test_support::run_shell(
            "cd " + shell_quote(dir.string()) + " && ffmpeg -v error " + input +
                " -f rawvideo -pix_fmt rgb24 -fps_mode passthrough frames.rgb",
            dir);
        ASSERT_EQ(decoded.status, 0) << decoded.err;
        const std::vector<std::uint8_t> bytes = test_support::read_bytes(dir / "frames.rgb");
        ASSERT_EQ(bytes.size(), frames * frame_buffer_size * 3) << "the frames the time gives";
        for (std::uint64_t index = 0; index < frames; ++index) {
            const std::vector<Rgb> expected = defined_frame(pictures, index, c.fps);
            const std::uint8_t* frame = bytes.data() + index * frame_buffer_size * 3;
            for (std::size_t pixel = 0; pixel < frame_buffer_size; ++pixel) {
                const Rgb got{frame[pixel * 3], frame[pixel * 3 + 1], frame[pixel * 3 + 2]};
                ASSERT_EQ(got, expected[pixel]) << "frame " << index + 1 << ", pixel " << pixel;
            }
        }
        fs::remove(dir / "frames.rgb");
    }
    // The sequence's 320 x 200 frames keep the pixels' 5:6 shape, as its pictures do.
    const auto first = test_support::read_png(dir / "seq" / "f001.png");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pixels_per_unit_x, 6U);
    EXPECT_EQ(first->pixels_per_unit_y, 5U);
    fs::remove_all(dir);
}

// What players read: exactly N/1, and the frame count the intro's time gives.
TEST(RateRecordings, PlayersReadTheRateAndTheCount) {
    if (!test_support::tool_on_path("ffprobe")) {
        GTEST_SKIP() << "ffprobe is not installed";
    }
    constexpr std::uint64_t loop_frames = 30;
    constexpr std::uint64_t pictures = loop_frames + 64;
    const fs::path dir = test_support::fresh_test_folder("intro-rate-players");
    struct Case {
        const char* file;
        unsigned fps;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {"a.mp4", 60, {}},  {"b.mp4", 24, {"--scale", "2"}},
        {"c.mkv", 144, {}}, {"d.webm", 30, {}},
        {"e.mp4", 240, {}}, {"f.gif", 50, {}},
        {"g.gif", 30, {}},  {"h.mp4", 60, {"--look", "crt", "--scale", "2"}},
        {"i.webm", 75, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> arguments = {"--quiet",
                                              "--record",
                                              (dir / c.file).string(),
                                              "--frames",
                                              std::to_string(loop_frames),
                                              "--fps",
                                              std::to_string(c.fps)};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const Outcome outcome = test_support::run_program(STARSCROLL_BINARY, arguments, dir);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const Outcome probed = test_support::run_shell(
            "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
            "stream=r_frame_rate,avg_frame_rate,nb_read_frames -of default=noprint_wrappers=1 " +
                shell_quote((dir / c.file).string()),
            dir);
        const std::string rate = std::to_string(c.fps) + "/1";
        EXPECT_NE(probed.out.find("r_frame_rate=" + rate + "\n"), std::string::npos) << probed.out;
        EXPECT_NE(probed.out.find("avg_frame_rate=" + rate + "\n"), std::string::npos)
            << probed.out;
        EXPECT_NE(probed.out.find(
                      "nb_read_frames=" + std::to_string(frames_at_rate(pictures, c.fps)) + "\n"),
                  std::string::npos)
            << probed.out;
    }
    // A PNG sequence has as many files.
    const Outcome outcome = test_support::run_program(
        STARSCROLL_BINARY,
        {"--quiet", "--record", (dir / "seq" / "f%04d.png").string(), "--frames",
         std::to_string(loop_frames), "--fps", "48", "--look", "crt", "--scale", "1"},
        dir);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(test_support::files_in(dir / "seq").size(), frames_at_rate(pictures, 48));
    fs::remove_all(dir);
}

TEST(RateRecordings, RefusedWhereThereIsNoRateToKeep) {
    const fs::path dir = test_support::fresh_test_folder("intro-rate-refused");
    struct Case {
        std::vector<std::string> arguments;
        const char* line;
    };
    const Case cases[] = {
        {{"--record", "a.y4m", "--fps", "60"},
         "--fps applies to video, GIF and PNG sequences; a YUV4MPEG2 stream stays the VGA's "
         "exact 70.086 frames a second"},
        {{"--record", "-", "--fps", "60"}, "a YUV4MPEG2 stream stays"},
        {{"--record", "shot.png", "--fps", "30"}, "not to a still"},
        {{"--record", "a.gif", "--fps", "51"},
         "--fps with a GIF is at most 50 (its delays are hundredths of a second), not 51"},
        {{"--record", "a.mp4", "--fps", "23"}, "--fps needs a whole number from 24 to 240"},
        {{"--record", "a.mp4", "--fps", "241"}, "--fps needs a whole number from 24 to 240"},
        {{"--fps", "60"}, "--fps applies to recordings; add --record"},
        {{"--terminal", "--fps", "60"}, "--fps applies to recordings, not to --terminal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const Outcome outcome = test_support::run_program(STARSCROLL_BINARY, c.arguments, dir);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.err.find(c.line), std::string::npos) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    }
    EXPECT_TRUE(test_support::files_in(dir).empty()) << "nothing written";
    fs::remove_all(dir);
}

// The CRT look over a span is the model's look of the span's light, within the processor's
// tolerance of the model (two levels).
TEST(RateRecordings, TheCrtLookOverASpanIsTheModelsOverItsLight) {
    const auto& pictures = run_pictures(300);
    SpanFrame frame;
    frame.number = 1;
    for (const std::uint64_t number : {300U, 301U}) {
        frame.pictures.push_back(std::make_shared<StoredPicture>(pictures.at(number)));
    }
    frame.periods = {0.4, 0.77};
    for (const unsigned scale : {2U, 5U}) {
        const SquarePixels size{scale};
        SpanDrawing drawing = SpanDrawing::crt(size.width(), size.height());
        const std::span<const std::uint32_t> words = drawing.draw(frame);
        auto light = std::make_unique<motion::SpanLight>();
        motion::blend_span_light(frame.views(), frame.periods, *light);
        auto source = std::make_unique<crt::SourceLight>();
        crt::compute_source_light(*light, *source);
        int worst = 0;
        // Every third row of the band and the stars above it.
        for (unsigned y = size.height() / 4; y < size.height() * 3 / 4; y += 3) {
            for (unsigned x = 0; x < size.width(); ++x) {
                const Rgb model = crt::crt_pixel(*source, static_cast<int>(size.width()),
                                                 static_cast<int>(size.height()),
                                                 static_cast<int>(x), static_cast<int>(y));
                const std::uint32_t word = words[std::size_t{y} * size.width() + x];
                for (const auto& [got, want] :
                     {std::pair{(word >> 16U) & 0xFFU, model.r},
                      std::pair{(word >> 8U) & 0xFFU, model.g}, std::pair{word & 0xFFU, model.b}}) {
                    worst = std::max(worst, std::abs(static_cast<int>(got) - want));
                }
            }
        }
        EXPECT_LE(worst, 2) << "scale " << scale;
    }
}

}  // namespace
