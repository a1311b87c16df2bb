// SPDX-License-Identifier: GPL-2.0-or-later
// The definition's colours of spans of the intro's clock, for the page's test that holds its
// smooth canvas to them: for each span, the sharp picture's 320 x 200 pixels, or with --crt the
// crt look's W x H device pixels drawn from the span's light, as raw RGB, rows from the top.
// Usage: motion_reference [--crt W H] OUT_PREFIX BEGIN END [BEGIN END]...
//   writes OUT_PREFIX0.rgb, OUT_PREFIX1.rgb, ... one a span
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/look/crt_model.h"
#include "host/look/motion_light.h"
#include "support/intro_run.h"

namespace {

bool write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::FILE* out = std::fopen(name.c_str(), "wb");
    bool written =
        out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out != nullptr) {
        written = std::fclose(out) == 0 && written;
    }
    if (!written) {
        std::remove(name.c_str());
    }
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    int width = 0;
    int height = 0;
    if (arguments.size() >= 3 && arguments[0] == "--crt") {
        width = std::atoi(std::string(arguments[1]).c_str());
        height = std::atoi(std::string(arguments[2]).c_str());
        arguments.erase(arguments.begin(), arguments.begin() + 3);
    }
    if (arguments.size() < 3 || arguments.size() % 2 != 1 || (width < 0 || height < 0)) {
        std::fputs("usage: motion_reference [--crt W H] OUT_PREFIX BEGIN END [BEGIN END]...\n",
                   stderr);
        return 2;
    }
    std::vector<motion::Span> spans;
    double latest = 0;
    for (std::size_t at = 1; at < arguments.size(); at += 2) {
        spans.push_back({std::strtod(std::string(arguments[at]).c_str(), nullptr),
                         std::strtod(std::string(arguments[at + 1]).c_str(), nullptr)});
        latest = std::max(latest, spans.back().end);
    }
    const auto last = static_cast<std::uint64_t>(std::ceil(latest)) + 1;
    const test_support::KeptRun run =
        test_support::run_intro_keeping(test_support::pictures_up_to(last), last + 1);
    auto light = std::make_unique<motion::SpanLight>();
    auto source = std::make_unique<crt::SourceLight>();
    for (std::size_t index = 0; index < spans.size(); ++index) {
        std::vector<motion::PictureShare> shares(64);
        shares.resize(motion::picture_shares(spans[index], shares));
        std::vector<Picture> pictures;
        std::vector<double> periods;
        for (const motion::PictureShare& share : shares) {
            pictures.push_back(run.pictures.at(share.picture).view());
            periods.push_back(share.periods);
        }
        motion::blend_span_light(pictures, periods, *light);
        std::vector<std::uint8_t> rgb;
        if (width == 0) {
            for (std::size_t pixel = 0; pixel < frame_buffer_size; ++pixel) {
                const Rgb colour = motion::span_colour(*light, pixel);
                rgb.insert(rgb.end(), {colour.r, colour.g, colour.b});
            }
        } else {
            crt::compute_source_light(*light, *source);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const Rgb colour = crt::crt_pixel(*source, width, height, x, y);
                    rgb.insert(rgb.end(), {colour.r, colour.g, colour.b});
                }
            }
        }
        const std::string name = std::string(arguments[0]) + std::to_string(index) + ".rgb";
        if (!write_file(name, rgb)) {
            std::fprintf(stderr, "motion_reference: cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
