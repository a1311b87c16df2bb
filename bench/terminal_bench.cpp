// SPDX-License-Identifier: GPL-2.0-or-later
// What drawing the intro in a terminal costs in half blocks: bytes per picture and per second,
// and the share of a core at the retrace's 70.086 pictures a second.
#include <benchmark/benchmark.h>
#include <time.h>

#include <string>
#include <vector>

#include "host/options.h"
#include "host/terminal/kitty_renderer.h"
#include "host/terminal/sixel_renderer.h"
#include "host/terminal/symbols_renderer.h"
#include "platform/emulated/vga_timing.h"
#include "support/intro_run.h"

namespace {

constexpr std::uint64_t pictures_kept = default_recorded_frames;  // one pass of the message

// One pass of pictures, in order.
const std::vector<const StoredPicture*>& intro_pictures() {
    static const test_support::KeptRun run =
        test_support::run_intro_keeping(test_support::pictures_up_to(pictures_kept), pictures_kept);
    static const std::vector<const StoredPicture*> pictures = [] {
        std::vector<const StoredPicture*> in_order;
        for (const auto& [number, picture] : run.pictures) {
            in_order.push_back(&picture);
        }
        return in_order;
    }();
    return pictures;
}

double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One picture of the intro's first pass after another through `renderer`, with what a terminal
// would get a second at 70 Hz: bytes and the share of a core.
template <class R>
void measure_pictures(benchmark::State& state, R& renderer) {
    const auto& pictures = intro_pictures();
    std::string out;
    renderer.draw(*pictures.front(), out);  // the first, whole picture is not the steady state
    std::size_t next = 1;
    std::uint64_t bytes = 0;
    const double cpu_start = thread_seconds();
    for (auto _ : state) {
        out.clear();
        renderer.draw(*pictures[next], out);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
        next = next + 1 < pictures.size() ? next + 1 : 1;
    }
    const double cpu = thread_seconds() - cpu_start;
    const double count = static_cast<double>(state.iterations());
    state.counters["bytes_per_picture"] = static_cast<double>(bytes) / count;
    state.counters["bytes_per_second_at_70Hz"] = static_cast<double>(bytes) / count * retrace_hz;
    state.counters["core_share_at_70Hz"] = cpu / count * retrace_hz;
}

void BM_SymbolsPicture(benchmark::State& state) {
    SymbolsRenderer renderer(ColourDepth::truecolor);
    renderer.resize(
        {.columns = static_cast<int>(state.range(0)), .rows = static_cast<int>(state.range(1))});
    measure_pictures(state, renderer);
}
BENCHMARK(BM_SymbolsPicture)->Args({80, 25})->Args({200, 60});

// One picture of the intro's first pass after another, as the kitty or sixel renderer sends it
// to a terminal of 80 x 25 cells of 10 x 20 pixels.
template <class R>
void BM_PixelsPicture(benchmark::State& state) {
    const auto& pictures = intro_pictures();
    R renderer;
    renderer.resize({.columns = 80, .rows = 25, .cell_width_px = 10, .cell_height_px = 20});
    std::string out;
    renderer.draw(*pictures.front(), out);
    std::size_t next = 1;
    for (auto _ : state) {
        out.clear();
        renderer.draw(*pictures[next], out);
        benchmark::DoNotOptimize(out.data());
        next = next + 1 < pictures.size() ? next + 1 : 1;
    }
}
// The sixels xterm gets at 160 x 50 cells of 6 x 13 pixels (a 640 x 480 image), only what
// changed after the first picture.
void BM_SixelXtermPicture(benchmark::State& state) {
    SixelRenderer renderer({.keeps_pixels_below = state.range(0) != 0});
    renderer.resize({.columns = 160, .rows = 50, .cell_width_px = 6, .cell_height_px = 13});
    measure_pictures(state, renderer);
}
// 1: what changed (xterm); 0: every picture whole (mlterm).
BENCHMARK(BM_SixelXtermPicture)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_PixelsPicture<KittyRenderer>)->Name("BM_KittyPicture")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixelsPicture<SixelRenderer>)->Name("BM_SixelPicture")->Unit(benchmark::kMicrosecond);

}  // namespace
