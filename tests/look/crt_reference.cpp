// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look's reference colours of one of the intro's pictures, for the tests that hold
// another drawing of the look (the page's WebGL) to the model: the picture's W x H device
// pixels, as raw RGB, rows from the top.
// Usage: crt_reference PICTURE WIDTH HEIGHT OUT.rgb
#include <charconv>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "host/look/crt_model.h"
#include "support/intro_run.h"

namespace {

bool parse(std::string_view text, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0;
}

}  // namespace

int main(int argc, char** argv) {
    int number = 0;
    int width = 0;
    int height = 0;
    if (argc != 5 || !parse(argv[1], number) || !parse(argv[2], width) || !parse(argv[3], height)) {
        std::fputs("usage: crt_reference PICTURE WIDTH HEIGHT OUT.rgb\n", stderr);
        return 2;
    }
    const auto picture_number = static_cast<std::uint64_t>(number);
    const test_support::KeptRun run = test_support::run_intro_keeping(
        test_support::pictures_in({picture_number}), picture_number + 1);
    const auto kept = run.pictures.find(picture_number);
    if (kept == run.pictures.end()) {
        std::fprintf(stderr, "crt_reference: the run has no picture %d\n", number);
        return 1;
    }
    auto source = std::make_unique<crt::SourceLight>();
    crt::compute_source_light(kept->second.pixels, kept->second.dac, *source);
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb pixel = crt::crt_pixel(*source, width, height, x, y);
            rgb.insert(rgb.end(), {pixel.r, pixel.g, pixel.b});
        }
    }
    std::FILE* out = std::fopen(argv[4], "wb");
    bool written = out != nullptr && std::fwrite(rgb.data(), 1, rgb.size(), out) == rgb.size();
    if (out != nullptr) {
        written = std::fclose(out) == 0 && written;
    }
    if (!written) {
        std::remove(argv[4]);
        std::fprintf(stderr, "crt_reference: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
