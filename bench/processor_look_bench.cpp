// SPDX-License-Identifier: GPL-2.0-or-later
// The window's processor drawing alone, sharp beside crt in the same run: the intro's pictures
// one after the other as a window draws them, by their changes while the loop runs, and whole
// while the fade changes the colours. Pixels in memory stand in for the window's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "host/drawing/processor_drawing.h"
#include "host/drawing/span_colours.h"
#include "host/drawing/span_pictures.h"
#include "platform/emulated/vga_timing.h"
#include "support/intro_run.h"
#include "support/memory_pixels.h"

namespace {

constexpr std::uint64_t loop_frames = 400;
constexpr std::uint64_t first_kept = 300;

// A hundred pictures of the loop, then the fade's 64.
const std::map<std::uint64_t, StoredPicture>& intro_pictures() {
    static const auto run = test_support::run_intro_keeping(
        [](std::uint64_t number) { return number >= first_kept; }, loop_frames);
    return run.pictures;
}

struct WindowSize {
    int width;
    int height;
};
// 960 x 720, where the look shows plain pixels and glow; 1920 x 1080 (the picture 1440 x 1080
// in it), most of the way to full strength; 1600 x 1200, at full strength.
constexpr WindowSize sizes[] = {{960, 720}, {1920, 1080}, {1600, 1200}};

// Arguments: the look (0 sharp, 1 crt), the window size's index, and 0 for the loop's pictures
// or 1 for the fade's. The time is per picture.
void BM_ProcessorDrawing(benchmark::State& state) {
    const Look look = state.range(0) == 0 ? Look::sharp : Look::crt;
    const WindowSize size = sizes[state.range(1)];
    const bool fade = state.range(2) != 0;
    const Layout layout =
        layout_for(size.width, size.height, PixelAspect::four_by_three, IntegerScale::off);
    std::vector<const StoredPicture*> pictures;
    for (const auto& [number, picture] : intro_pictures()) {
        if ((number > loop_frames) == fade) {
            pictures.push_back(&picture);
        }
    }
    std::vector<Rect> sent;
    ProcessorDrawing drawing(
        std::make_unique<test_support::MemoryPixels>(size.width, size.height, sent), look);
    drawing.draw(*pictures.back(), layout);  // the tables made and the window drawn once
    std::size_t next = 0;
    double drawn = 0;
    for (auto _ : state) {
        drawing.draw(*pictures[next], layout);
        for (const Rect& area : sent) {
            drawn += static_cast<double>(area.w) * area.h;
        }
        next = (next + 1) % pictures.size();
    }
    // The window's pixels drawn and sent, of all of them.
    state.counters["drawn_pct"] =
        benchmark::Counter(100.0 * drawn / (static_cast<double>(size.width) * size.height),
                           benchmark::Counter::kAvgIterations);
    state.SetLabel(std::string(look == Look::crt ? "crt " : "sharp ") + std::to_string(size.width) +
                   "x" + std::to_string(size.height) + (fade ? " fade" : " loop"));
}
BENCHMARK(BM_ProcessorDrawing)
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {0, 1}})
    ->ArgNames({"crt", "size", "fade"})
    ->Unit(benchmark::kMicrosecond);

// Smooth motion's spans of the loop's pictures at a display rate of 60 or 144 Hz, sharp at
// 960 x 720: the blended colours worked out (argument 0: SpanColours alone) or also drawn
// (1: ProcessorDrawing::draw_span). The time is per refresh.
void BM_SpanDrawing(benchmark::State& state) {
    const double hz = static_cast<double>(state.range(0));
    const bool draw = state.range(1) != 0;
    const WindowSize size = sizes[0];
    const Layout layout =
        layout_for(size.width, size.height, PixelAspect::four_by_three, IntegerScale::off);
    PictureHistory history;
    std::vector<Rect> sent;
    ProcessorDrawing drawing(
        std::make_unique<test_support::MemoryPixels>(size.width, size.height, sent), Look::sharp);
    SpanColours colours;
    const double length = retrace_hz / hz;
    const double first = static_cast<double>(first_kept) + 1;
    const double last = static_cast<double>(loop_frames) - 1;
    double begin = first;
    std::uint64_t added = first_kept - 1;
    for (auto _ : state) {
        if (begin + length > last) {
            begin = first;
            history.clear();
            added = first_kept - 1;
        }
        const motion::Span span{begin, begin + length};
        while (added < static_cast<std::uint64_t>(span.end) + 1) {
            history.add(intro_pictures().at(++added));
        }
        const SpanPictures pictures = span_pictures(history, span);
        if (draw) {
            drawing.draw_span(pictures, layout);
        } else {
            colours.set(pictures);
        }
        begin += length;
    }
    state.SetLabel(std::to_string(static_cast<int>(hz)) + " Hz" + (draw ? " drawn" : " colours"));
}
BENCHMARK(BM_SpanDrawing)
    ->ArgsProduct({{60, 144}, {0, 1}})
    ->ArgNames({"hz", "drawn"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
