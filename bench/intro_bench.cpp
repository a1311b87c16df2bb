// SPDX-License-Identifier: GPL-2.0-or-later
// What a frame of the intro costs, what recording a picture costs, and what a whole recording
// costs in each format.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "host/files/output_file.h"
#include "host/options.h"
#include "host/png/png_encoder.h"
#include "host/recorder/file_pattern.h"
#include "host/recorder/gif/gif_sink.h"
#include "host/recorder/png_sinks.h"
#include "host/recorder/recorder.h"
#include "host/recorder/video/video_sink.h"
#include "host/recorder/work_queue.h"
#include "host/recorder/y4m_sink.h"
#include "intro/driver/intro.h"
#include "intro/palette/palette.h"
#include "intro/scroller/scroller.h"
#include "intro/starfield/starfield.h"
#include "platform/emulated/emulated_pc.h"
#include "support/intro_run.h"

namespace {

// Measures the intro at three levels: the work of one frame, the encoding and writing of one
// picture, and a whole recording in each format. The frame benchmark runs its own loop inside an
// emulated PC whose presenter discards every picture, so no display cost enters the figure. The
// picture benchmarks share one sample, captured once from a real run. The recording benchmark
// plays the entire intro into a sink chosen by format, using a temporary directory that it empties
// before and removes after.
class NoPresenter final : public Presenter {
  public:
    void retrace(const Picture&, Keyboard&) override {}
};

// Carries the benchmark's state into measure_frames, which is handed to the PC as a function
// without arguments. It is not owned and must be set before pc.run.
benchmark::State* frame_state = nullptr;

void one_frame_of_work() {
    scroll_step();
    spawn_stars();
    draw_stars();
}

// Start-up, then enough frames for the sky to fill, then the measured frames.
[[noreturn]] void measure_frames() {
    set_video_mode(video_mode_graphics);
    load_start_palette();
    save_palette();
    for (int frame = 0; frame < 400; ++frame) {
        one_frame_of_work();
    }
    // The 400 frames above stay out of the timing, because the clock starts when the loop over the
    // state begins.
    std::uint64_t live = 0;
    for (auto _ : *frame_state) {
        one_frame_of_work();
        live += starfield.active_count;
    }
    // An average per measured frame: counts of 40, 42 and 44 over three iterations give 126 / 3 =
    // 42.
    frame_state->counters["live_stars"] =
        static_cast<double>(live) / static_cast<double>(frame_state->iterations());
    terminate(0);
}

void BM_FrameOfIntroWork(benchmark::State& state) {
    // The benchmark library may call this function several times with different iteration counts,
    // so each call has to start from the same intro state.
    reset_intro();
    NoPresenter presenter;
    EmulatedPc pc(presenter, stdout);
    frame_state = &state;
    pc.run(measure_frames);
}
BENCHMARK(BM_FrameOfIntroWork);

// A picture from the middle of the first pass: band, stars and the start palette.
struct SamplePicture {
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> dac;
    // The spans point into this object's vectors, so the sample must outlive the returned picture,
    // and each vector must hold at least the fixed length named here.
    Picture picture() const {
        return {.number = 1,
                .pixels = std::span<const std::uint8_t, frame_buffer_size>(pixels.data(),
                                                                           frame_buffer_size),
                .dac = std::span<const std::uint8_t, dac_components>(dac.data(), dac_components),
                .dac_version = 1};
    }
};

const SamplePicture& sample_picture() {
    // Built on the first call and kept for the process. Callers fetch it before their timed loops,
    // so the intro run is not measured.
    static const SamplePicture sample = [] {
        const auto run = test_support::run_intro_keeping(test_support::pictures_in({400}), 400);
        const StoredPicture& kept = run.pictures.at(400);
        // Copies the bytes out, since the run that holds them ends with this lambda.
        return SamplePicture{{kept.pixels.begin(), kept.pixels.end()},
                             {kept.dac.begin(), kept.dac.end()}};
    }();
    return sample;
}

void BM_EncodePicture(benchmark::State& state) {
    const Picture picture = sample_picture().picture();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = encode_png(picture).size();
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodePicture);

void BM_RecordPicture(benchmark::State& state) {
    const Picture picture = sample_picture().picture();
    // The process id keeps two benchmark processes from writing to the same file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("intro-bench-" + std::to_string(getpid()) + ".png"))
                                 .string();
    for (auto _ : state) {
        write_whole_file(path, encode_png(picture));
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_RecordPicture);

// The whole default recording, 768 frames and the 64 of the fade, as `starscroll --record NAME`
// makes it, for each format: pictures per second and the size of what was written.
enum class Bench { png_sequence, gif, mp4, webm, y4m };

std::unique_ptr<PictureSink> bench_sink(Bench format, const std::filesystem::path& dir) {
    std::string error;
    switch (format) {
        case Bench::png_sequence:
            return make_png_sequence_sink(*FilePattern::parse((dir / "f%05d.png").string(), error),
                                          WorkQueue::encoding_threads());
        case Bench::gif:
            // The picture total is passed up front: 768 + 64 = 832.
            return make_gif_sink(OutputFile::create((dir / "intro.gif").string()),
                                 default_recorded_frames + fade_steps);
        case Bench::mp4:
            return make_video_sink(OutputFile::create((dir / "intro.mp4").string()),
                                   RecordingFormat::mp4, std::nullopt);
        case Bench::webm:
            return make_video_sink(OutputFile::create((dir / "intro.webm").string()),
                                   RecordingFormat::webm, std::nullopt);
        case Bench::y4m:
            return make_y4m_sink(OutputFile::create((dir / "intro.y4m").string()), 1);
    }
    return nullptr;
}

void BM_RecordDefaultRun(benchmark::State& state, Bench format) {
    if ((format == Bench::gif && !gif_availability().available()) ||
        (format == Bench::mp4 && !video_availability(RecordingFormat::mp4).available()) ||
        (format == Bench::webm && !video_availability(RecordingFormat::webm).available())) {
        // SkipWithError does not leave the function, so the return is needed to keep the recording
        // from starting.
        state.SkipWithError("not in this build");
        return;
    }
    const auto dir =
        std::filesystem::temp_directory_path() / ("intro-bench-run-" + std::to_string(getpid()));
    // Leftover files would be added to the byte total below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::FILE* sink = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        reset_intro();
        // Declared before the PC that refers to it, so it is destroyed after it. Creating the sink
        // and destroying both objects fall within the measured time.
        Recorder recorder(bench_sink(format, dir), FrameLimit(default_recorded_frames));
        EmulatedPc pc(recorder, sink);
        pc.run(run_intro);
    }
    std::fclose(sink);
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        bytes += entry.file_size();
    }
    // As a rate, the count is divided by elapsed time: three iterations make 2496 pictures, so 10
    // seconds would give 249.6. The 832 must follow any change to the default length or the fade.
    state.counters["pictures_per_s"] = benchmark::Counter(
        832.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = static_cast<double>(bytes);
    std::filesystem::remove_all(dir);
}
// Real time counts work done on other threads by how long the recording takes, not by the main
// thread's processor time.
BENCHMARK_CAPTURE(BM_RecordDefaultRun, png_sequence, Bench::png_sequence)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RecordDefaultRun, gif, Bench::gif)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RecordDefaultRun, y4m, Bench::y4m)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RecordDefaultRun, mp4, Bench::mp4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RecordDefaultRun, webm, Bench::webm)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
