// SPDX-License-Identifier: GPL-2.0-or-later
// What the window costs: converting one picture, and a 10-second run in a window on a virtual
// X server (frames completed, the largest gap between retraces, CPU time per second); and what
// the GPU's path spends on the processor for each look.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/drawing/texture_rows.h"
#include "host/live/run_live.h"
#include "host/test_hooks.h"
#include "host/window/run_window.h"
#include "host/window/window_display.h"
#include "support/watched_display.h"
#include "support/xvfb.h"

namespace {

using namespace std::chrono_literals;

std::array<std::uint8_t, frame_buffer_size> busy_picture() {
    std::array<std::uint8_t, frame_buffer_size> pixels{};
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    }
    return pixels;
}

// One picture through the table into texture-sized rows; with a new DAC the table is rebuilt
// first, as during the fade.
void BM_ConvertPicture(benchmark::State& state) {
    const bool new_dac = state.range(0) != 0;
    StoredPicture picture;
    picture.pixels = busy_picture();
    std::vector<std::uint32_t> texture(320 * 200);
    DacColours colours;
    for (auto _ : state) {
        picture.dac_version += new_dac ? 1 : 0;
        colours.update(picture);
        write_texture_rows(colours, picture.pixels, texture.data(), 320 * 4);
        benchmark::DoNotOptimize(texture.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ConvertPicture)->Arg(0)->Arg(1)->ArgName("new_dac")->Unit(benchmark::kMicrosecond);

double seconds(std::chrono::nanoseconds duration) {
    return std::chrono::duration<double>(duration).count();
}

std::chrono::nanoseconds process_cpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// 720 frames and the fade: a little over 11 s, of which the first 10 are counted.
void BM_WindowRun(benchmark::State& state) {
    test_support::Xvfb server;
    if (!server.ok()) {
        state.SkipWithError(server.problem().c_str());
        return;
    }
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    if (!window_availability().available()) {
        state.SkipWithError("no window on the virtual server");
        return;
    }
    Options options;
    options.loop_frames = 720;
    for (auto _ : state) {
        const auto cpu_before = process_cpu();
        const auto started = std::chrono::steady_clock::now();
        WindowDisplay window(options);
        test_support::WatchedDisplay watched(window);
        const LiveOutcome outcome = run_live(options, watched);
        const auto wall = std::chrono::steady_clock::now() - started;
        const auto cpu = process_cpu() - cpu_before;
        if (!outcome.error.empty()) {
            state.SkipWithError(outcome.error.c_str());
            return;
        }
        const double wall_s = seconds(wall);
        state.SetLabel("renderer " + window.renderer_name());
        state.counters["frames_in_10s"] = static_cast<double>(outcome.retraces.within(10s));
        state.counters["largest_gap_ms"] = seconds(outcome.retraces.largest_gap()) * 1000.0;
        state.counters["pictures_shown"] = static_cast<double>(watched.pictures_shown());
        // Of the pictures the intro made (graphics and text mode), the share the window showed,
        // as pictures a second of the display's 70.086.
        const auto made = static_cast<double>(outcome.retraces.begun.size());
        state.counters["pictures_shown_per_s"] =
            made > 0 ? 70.086 * static_cast<double>(watched.pictures_shown()) / made : 0.0;
        // Per second of wall time, in per cent of one core.
        state.counters["cpu_process_pct"] = 100.0 * seconds(cpu) / wall_s;
        state.counters["cpu_intro_thread_pct"] = 100.0 * seconds(outcome.intro_thread_cpu) / wall_s;
        state.counters["cpu_upload_pct"] = 100.0 * seconds(window.upload_time()) / wall_s;
    }
    SDL_Quit();
}
BENCHMARK(BM_WindowRun)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

std::chrono::nanoseconds thread_cpu() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The GPU's path at 960 x 720 with each look, side by side in one process, on a virtual X
// server whose OpenGL is llvmpipe (let through by the tests' hook): llvmpipe shades on the
// processor in threads of its own, so the process's CPU counts the "GPU" too. What the program
// itself does per picture is the upload (converting the changed rows and handing them to GL)
// and the main thread, which also carries GL's own calls and, under llvmpipe, its copy of each
// finished picture to the X server.
void BM_WindowGpuLook(benchmark::State& state) {
    const Look look = state.range(0) != 0 ? Look::crt : Look::sharp;
    test_support::Xvfb server;
    if (!server.ok()) {
        state.SkipWithError(server.problem().c_str());
        return;
    }
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("STARSCROLL_TEST_GPU_IN_SOFTWARE", "1", 1);
    read_test_hooks();
    if (!window_availability().available()) {
        state.SkipWithError("no window on the virtual server");
        return;
    }
    Options options;
    options.loop_frames = 720;
    options.look = look;
    options.geometry = WindowSize{960, 720};
    for (auto _ : state) {
        const auto cpu_before = process_cpu();
        const auto main_before = thread_cpu();
        const auto started = std::chrono::steady_clock::now();
        WindowDisplay window(options);
        // The main thread from the first picture shown to the last: the pictures' own work,
        // without making the window, the context and the shaders.
        std::chrono::nanoseconds at_first{};
        std::chrono::nanoseconds at_last{};
        test_support::WatchedDisplay watched(window, [&](const StoredPicture&) {
            at_last = thread_cpu();
            if (at_first == std::chrono::nanoseconds{}) {
                at_first = at_last;
            }
        });
        const LiveOutcome outcome = run_live(options, watched);
        const auto wall = std::chrono::steady_clock::now() - started;
        const auto main_thread = thread_cpu() - main_before;
        const auto cpu = process_cpu() - cpu_before;
        if (!outcome.error.empty()) {
            state.SkipWithError(outcome.error.c_str());
            break;
        }
        const std::string drawn_by = window.renderer_name();
        const bool by_shaders = drawn_by.find("crt shaders") != std::string::npos;
        if (drawn_by.find("processor") != std::string::npos || by_shaders != (look == Look::crt)) {
            state.SkipWithError(("not the GPU's path for the look: " + drawn_by).c_str());
            break;
        }
        const double wall_s = seconds(wall);
        const auto shown = static_cast<double>(watched.pictures_shown());
        state.SetLabel("drawn by " + drawn_by);
        state.counters["pictures_shown"] = shown;
        state.counters["upload_us_per_picture"] =
            shown > 0 ? 1e6 * seconds(window.upload_time()) / shown : 0.0;
        state.counters["main_thread_us_per_picture"] =
            shown > 1 ? 1e6 * seconds(at_last - at_first) / (shown - 1) : 0.0;
        // Per second of wall time, in per cent of one core.
        state.counters["cpu_upload_pct"] = 100.0 * seconds(window.upload_time()) / wall_s;
        state.counters["cpu_main_thread_pct"] = 100.0 * seconds(main_thread) / wall_s;
        state.counters["cpu_intro_thread_pct"] = 100.0 * seconds(outcome.intro_thread_cpu) / wall_s;
        state.counters["cpu_process_pct"] = 100.0 * seconds(cpu) / wall_s;
    }
    ::unsetenv("STARSCROLL_TEST_GPU_IN_SOFTWARE");
    read_test_hooks();
    SDL_Quit();
}
BENCHMARK(BM_WindowGpuLook)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("crt")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
