// SPDX-License-Identifier: GPL-2.0-or-later
// How evenly the band and the stars move on displays that miss the VGA's retraces: each
// refresh's step (the centroid of the light that moved, in linear light) and its coefficient of
// variation, exact beside smooth in one run, on simulated displays; and the same on frames
// decoded from a file.
//
//   motion_steps                                   the simulated displays
//   motion_steps --frames FILE.rgb|- --fps N [--size WxH]
//                                                 rgb24 frames (320 x 200, or W x H in blocks
//                                                 of the picture's pixels), N a second: also the
//                                                 most of a frame's light from pictures a
//                                                 refresh or more beyond its span
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/look/crt_model.h"
#include "host/look/motion_light.h"
#include "intro/scroller/scroller.h"
#include "intro/starfield/starfield.h"
#include "platform/emulated/vga_timing.h"
#include "support/intro_run.h"

namespace {

constexpr std::uint64_t loop_frames = 768;
constexpr int channels = 3;

// A frame as shown: 320 x 200 colours in linear light, summed over the channels.
using FrameLight = std::vector<double>;

double byte_light(std::uint8_t value) {
    return std::pow(value / 255.0, crt::light_gamma);
}

// A colour's light as the eye weighs it (BT.709's luminance): what a step of the band is seen
// as, and what 4:2:0 video keeps at every pixel.
constexpr std::array<double, channels> luminance = {0.2126, 0.7152, 0.0722};
double colour_light(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return luminance[0] * byte_light(r) + luminance[1] * byte_light(g) +
           luminance[2] * byte_light(b);
}

// Where each star was drawn in each picture: slot -> offset, for pictures by number.
struct StarPlaces {
    std::map<std::uint64_t, std::array<int, star_slots>> offsets;  // -1: none
    std::map<std::uint64_t, std::array<std::uint16_t, star_slots>> depths;
};

struct Run {
    std::map<std::uint64_t, StoredPicture> pictures;
    StarPlaces stars;
};

const Run& intro_run() {
    static const Run run = [] {
        Run made;
        // The starfield's slots as each picture is handed over: what it drew.
        const auto wanted = [&made](std::uint64_t number) {
            std::array<int, star_slots> offsets{};
            std::array<std::uint16_t, star_slots> depths{};
            for (std::size_t slot = 0; slot < star_slots; ++slot) {
                const StarRecord& star = starfield.stars[slot];
                offsets[slot] = star.depth != 0 ? star.screen_offset : -1;
                depths[slot] = star.depth;
            }
            made.stars.offsets[number] = offsets;
            made.stars.depths[number] = depths;
            return true;
        };
        made.pictures = test_support::run_intro_keeping(wanted, loop_frames).pictures;
        return made;
    }();
    return run;
}

FrameLight picture_light(const StoredPicture& picture) {
    DacColours colours;
    colours.update(picture);
    FrameLight light(frame_buffer_size);
    for (std::size_t pixel = 0; pixel < frame_buffer_size; ++pixel) {
        const Rgb rgb = colours.rgb(picture.pixels[pixel]);
        light[pixel] = colour_light(rgb.r, rgb.g, rgb.b);
    }
    return light;
}

// A simulated display's refresh: what it shows, and the span it covers.
struct Shown {
    motion::Span span;
    FrameLight light;
};

FrameLight smooth_light(const Run& run, motion::Span span) {
    std::array<motion::PictureShare, 8> shares{};
    const std::size_t count = std::min(motion::picture_shares(span, shares), shares.size());
    std::vector<Picture> views;
    std::vector<double> periods;
    for (std::size_t at = 0; at < count; ++at) {
        views.push_back(run.pictures.at(shares[at].picture).view());
        periods.push_back(shares[at].periods);
    }
    static auto blended = std::make_unique<motion::SpanLight>();
    motion::blend_span_light(views, periods, *blended);
    FrameLight light(frame_buffer_size);
    for (std::size_t pixel = 0; pixel < frame_buffer_size; ++pixel) {
        const Rgb rgb = motion::span_colour(*blended, pixel);
        light[pixel] = colour_light(rgb.r, rgb.g, rgb.b);
    }
    return light;
}

// The band's light per column.
std::array<double, screen_width> band_profile(const FrameLight& light) {
    std::array<double, screen_width> profile{};
    for (int row = band_first_row; row < band_first_row + band_rows; ++row) {
        for (int column = 0; column < screen_width; ++column) {
            profile[static_cast<std::size_t>(column)] +=
                light[static_cast<std::size_t>(row * screen_width + column)];
        }
    }
    return profile;
}

// A run of the message's columns with dark columns around it: what the band's step follows.
struct Word {
    int first = 0;  // in picture `at`'s columns
    int end = 0;
    std::uint64_t at = 0;
};

constexpr int word_margin = 6;  // dark columns each side the blur and the steps stay within

// Words of picture `at` that stay on screen, with their margins, for `pictures` more.
std::vector<Word> words_in(const Run& run, std::uint64_t at, std::uint64_t pictures) {
    const auto profile = band_profile(picture_light(run.pictures.at(at)));
    std::vector<Word> words;
    int column = 0;
    while (column < screen_width) {
        if (profile[static_cast<std::size_t>(column)] == 0.0) {
            ++column;
            continue;
        }
        Word word{column, column, at};
        int dark = 0;
        for (; column < screen_width && dark < 2 * word_margin; ++column) {
            dark = profile[static_cast<std::size_t>(column)] == 0.0 ? dark + 1 : 0;
            if (dark == 0) {
                word.end = column + 1;
            }
        }
        const int travel = static_cast<int>(pictures) * scroll_step_pixels;
        if (word.first - 2 * word_margin - travel >= 0 && column <= screen_width &&
            dark >= 2 * word_margin && word.first >= 2 * word_margin) {
            words.push_back(word);
        }
    }
    return words;
}

// The centroid of the word's light in a frame at time `t` (periods), in picture `word.at`'s
// columns: the window follows the band at its pace, the margins hold the blur.
std::optional<double> word_centroid(const FrameLight& light, const Word& word, double t) {
    const double moved = scroll_step_pixels * (t - static_cast<double>(word.at));
    const int first = static_cast<int>(std::floor(word.first - moved)) - word_margin;
    const int end = static_cast<int>(std::ceil(word.end - moved)) + word_margin;
    if (first < 0 || end > screen_width) {
        return std::nullopt;
    }
    const auto profile = band_profile(light);
    double sum = 0;
    double moment = 0;
    for (int column = first; column < end; ++column) {
        sum += profile[static_cast<std::size_t>(column)];
        moment += profile[static_cast<std::size_t>(column)] * column;
    }
    if (sum <= 0) {
        return std::nullopt;
    }
    return moment / sum;
}

struct Spread {
    double mean = 0;
    double cv = 0;
    std::size_t count = 0;
};

Spread spread_of(const std::vector<double>& values) {
    Spread spread;
    spread.count = values.size();
    if (values.empty()) {
        return spread;
    }
    double sum = 0;
    for (const double v : values) {
        sum += v;
    }
    spread.mean = sum / static_cast<double>(values.size());
    double square = 0;
    for (const double v : values) {
        square += (v - spread.mean) * (v - spread.mean);
    }
    spread.cv = std::sqrt(square / static_cast<double>(values.size())) / spread.mean;
    return spread;
}

// The band's steps over refreshes: for each stretch with a word to follow, the centroid's
// move from one refresh to the next (leftwards, so positive).
std::vector<double> band_steps(const Run& run, const std::vector<Shown>& shown) {
    std::vector<double> steps;
    bool following = false;
    Word word;
    bool moved_before = false;
    double last = 0;
    for (const Shown& frame : shown) {
        const double t = 0.5 * (frame.span.begin + frame.span.end);
        std::optional<double> centroid;
        if (following) {
            centroid = word_centroid(frame.light, word, t);
        }
        if (!centroid) {
            // A new word, from the picture on screen now, to follow for a second.
            moved_before = false;
            following = false;
            const auto at = static_cast<std::uint64_t>(std::floor(t));
            if (!run.pictures.contains(at + 80)) {
                continue;
            }
            const std::vector<Word> words = words_in(run, at, 70);
            if (words.empty()) {
                continue;
            }
            word = words.back();
            following = true;
            centroid = word_centroid(frame.light, word, t);
            if (!centroid) {
                continue;
            }
        }
        if (moved_before) {
            steps.push_back(last - centroid.value_or(last));
        }
        last = centroid.value_or(0.0);
        moved_before = true;
    }
    return steps;
}

// A star's steps: the centroid of its light over the pixels it was drawn at in the pictures of
// the span; a star whose pixels another star or the band shares meanwhile is left out there.
// Its step grows as it nears, so each star's variation is taken about a straight line through
// its steps (a least-squares fit), over the refreshes of its flight.
double star_variation(const Run& run, const std::vector<Shown>& shown, std::size_t slot,
                      std::uint64_t from, std::uint64_t to, double* mean_step) {
    std::vector<double> steps;
    bool seen_before = false;
    std::array<double, 2> last{};
    for (const Shown& frame : shown) {
        if (frame.span.begin < static_cast<double>(from) ||
            frame.span.end > static_cast<double>(to) + 1.0) {
            continue;
        }
        std::vector<int> pixels;
        for (auto n = static_cast<std::uint64_t>(std::floor(frame.span.begin));
             static_cast<double>(n) < frame.span.end; ++n) {
            pixels.push_back(run.stars.offsets.at(n)[slot]);
        }
        double sum = 0;
        std::array<double, 2> moment{};
        bool clear = true;
        for (const int offset : pixels) {
            if (offset < 0) {
                clear = false;
                break;
            }
            const double light = frame.light[static_cast<std::size_t>(offset)];
            sum += light;
            moment[0] += light * (offset % screen_width);
            moment[1] += light * (offset / screen_width);
        }
        if (!clear || sum <= 0) {
            seen_before = false;
            continue;
        }
        const std::array<double, 2> centroid{moment[0] / sum, moment[1] / sum};
        if (seen_before) {
            steps.push_back(std::hypot(centroid[0] - last[0], centroid[1] - last[1]));
        }
        last = centroid;
        seen_before = true;
    }
    if (steps.size() < 8) {
        return -1;
    }
    // The straight line through the steps, and the spread about it.
    const auto n = static_cast<double>(steps.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto x = static_cast<double>(i);
        sx += x;
        sy += steps[i];
        sxx += x * x;
        sxy += x * steps[i];
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double intercept = (sy - slope * sx) / n;
    double square = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const double off = steps[i] - (intercept + slope * static_cast<double>(i));
        square += off * off;
    }
    *mean_step = sy / n;
    return std::sqrt(square / n) / *mean_step;
}

// The fast part of each star's flight: the pictures where one star (a slot from its birth to
// its end) moves at least `least_speed` pixels a picture, for at least 10 pictures. Slower
// stars move by whole pixels too seldom for their step to be told from the pixels' own.
struct Flight {
    std::size_t slot;
    std::uint64_t from;
    std::uint64_t to;
};

std::vector<Flight> fast_flights(const Run& run, std::uint64_t first, std::uint64_t last,
                                 double least_speed) {
    std::vector<Flight> all;
    const auto speed = [&](std::size_t slot, std::uint64_t n) {
        const int now = run.stars.offsets.at(n)[slot];
        const int before = run.stars.offsets.at(n - 1)[slot];
        if (now < 0 || before < 0 ||
            run.stars.depths.at(n)[slot] > run.stars.depths.at(n - 1)[slot]) {
            return -1.0;  // not drawn, or another star born in the slot
        }
        return std::hypot(now % screen_width - before % screen_width,
                          now / screen_width - before / screen_width);
    };
    for (std::size_t slot = 0; slot < star_slots; ++slot) {
        bool flying = false;
        std::uint64_t from = 0;
        for (std::uint64_t n = first + 1; n <= last; ++n) {
            const bool fast = speed(slot, n) >= least_speed;
            if (flying && (!fast || n == last)) {
                if (n - from >= 10) {
                    all.push_back({slot, from, n - 1});
                }
                flying = false;
            }
            if (fast && !flying) {
                from = n;
                flying = true;
            }
        }
    }
    return all;
}

struct StarSpread {
    double median = 0;
    double worst_tenth = 0;  // the 90th percentile
    std::size_t stars = 0;
};

StarSpread star_spread(const Run& run, const std::vector<Shown>& shown) {
    std::vector<double> variations;
    for (const Flight& flight : fast_flights(run, 100, 758, 1.5)) {
        double mean = 0;
        const double variation =
            star_variation(run, shown, flight.slot, flight.from, flight.to, &mean);
        if (variation >= 0) {
            variations.push_back(variation);
        }
    }
    StarSpread spread;
    spread.stars = variations.size();
    if (variations.empty()) {
        return spread;
    }
    std::sort(variations.begin(), variations.end());
    spread.median = variations[variations.size() / 2];
    spread.worst_tenth = variations[variations.size() * 9 / 10];
    return spread;
}

std::vector<Shown> simulated(const Run& run, double hz, bool smooth) {
    const double step = retrace_hz / hz;
    std::vector<Shown> shown;
    constexpr double start = 100.37;  // any phase
    for (int refresh = 0;; ++refresh) {
        const motion::Span span{start + refresh * step, start + (refresh + 1) * step};
        if (span.end > 760.0) {
            break;
        }
        // Exact: the newest picture when the refresh begins.
        shown.push_back({span, smooth ? smooth_light(run, span)
                                      : picture_light(run.pictures.at(
                                            static_cast<std::uint64_t>(std::floor(span.begin))))});
    }
    return shown;
}

int simulated_displays() {
    const Run& run = intro_run();
    std::printf("%-9s %-7s %10s %8s %7s %12s %12s %6s\n", "display", "motion", "band_step",
                "band_cv", "steps", "star_median", "star_90th", "stars");
    // The VGA's own rate first: what the pictures themselves give, the floor of both.
    for (const double hz : {retrace_hz, 60.0, 59.94, 75.0, 120.0, 144.0, 165.0}) {
        for (const bool smooth : {false, true}) {
            const std::vector<Shown> shown = simulated(run, hz, smooth);
            const Spread band = spread_of(band_steps(run, shown));
            const StarSpread stars = star_spread(run, shown);
            std::printf("%-9.3f %-7s %10.3f %8.3f %7zu %12.3f %12.3f %6zu\n", hz,
                        smooth ? "smooth" : "exact", band.mean, band.cv, band.count, stars.median,
                        stars.worst_tenth, stars.stars);
        }
    }
    return 0;
}

// Decoded frames: the band's steps, and how much of a frame comes from pictures far from its
// own time.
int decoded_frames(const std::string& file, double fps, unsigned width, unsigned height) {
    const Run& run = intro_run();
    std::ifstream opened;
    if (file != "-") {
        opened.open(file, std::ios::binary);
    }
    std::istream& in = file == "-" ? std::cin : opened;
    // Each of the picture's pixels is a block of the frame: its mean light.
    const unsigned block_x = width / screen_width;
    const unsigned block_y = height / screen_height;
    const double block = static_cast<double>(block_x) * block_y;
    std::vector<char> bytes(std::size_t{width} * height * channels);
    std::vector<Shown> shown;
    const double step = retrace_hz / fps;
    for (std::size_t at = 0; in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
         ++at) {
        FrameLight light(frame_buffer_size);
        for (unsigned y = 0; y < height; ++y) {
            for (unsigned x = 0; x < width; ++x) {
                const std::size_t at_pixel = (std::size_t{y} * width + x) * channels;
                light[std::size_t{y / block_y} * screen_width + x / block_x] +=
                    colour_light(static_cast<std::uint8_t>(bytes[at_pixel]),
                                 static_cast<std::uint8_t>(bytes[at_pixel + 1]),
                                 static_cast<std::uint8_t>(bytes[at_pixel + 2])) /
                    block;
            }
        }
        // Video's noise is a level or two: what is that dark is black.
        for (double& pixel : light) {
            pixel = pixel < 0.0005 ? 0.0 : pixel;
        }
        // The band runs from the start until Esc at 768; then it fades where it stands.
        const double begin = 1.0 + static_cast<double>(at) * step;
        if (begin >= 100.0 && begin + step <= 760.0) {
            shown.push_back({{begin, begin + step}, std::move(light)});
        }
    }
    const Spread band = spread_of(band_steps(run, shown));
    // The most of a frame's band light that comes from pictures a refresh or more away from
    // its span (non-negative least squares of its band over the nine pictures around it).
    double farthest = 0;
    for (std::size_t at = 0; at < shown.size(); at += 7) {
        const double t = 0.5 * (shown[at].span.begin + shown[at].span.end);
        const auto middle = static_cast<std::int64_t>(std::floor(t));
        std::vector<std::uint64_t> near;
        for (std::int64_t n = middle - 4; n <= middle + 4; ++n) {
            if (n >= 1 && run.pictures.contains(static_cast<std::uint64_t>(n))) {
                near.push_back(static_cast<std::uint64_t>(n));
            }
        }
        if (near.size() < 9 || !run.pictures.contains(near.back() + 1)) {
            continue;
        }
        std::vector<std::array<double, screen_width>> bases;
        for (const std::uint64_t n : near) {
            bases.push_back(band_profile(picture_light(run.pictures.at(n))));
        }
        const auto target = band_profile(shown[at].light);
        // Projected gradient descent: few unknowns, well apart.
        std::vector<double> weights(near.size(), 1.0 / static_cast<double>(near.size()));
        double scale = 0;
        for (const auto& base : bases) {
            for (const double v : base) {
                scale += v * v;
            }
        }
        const double rate = 0.5 / scale;
        for (int iteration = 0; iteration < 4000; ++iteration) {
            std::array<double, screen_width> residual{};
            for (std::size_t x = 0; x < screen_width; ++x) {
                residual[x] = -target[x];
                for (std::size_t k = 0; k < near.size(); ++k) {
                    residual[x] += weights[k] * bases[k][x];
                }
            }
            for (std::size_t k = 0; k < near.size(); ++k) {
                double gradient = 0;
                for (std::size_t x = 0; x < screen_width; ++x) {
                    gradient += residual[x] * bases[k][x];
                }
                weights[k] = std::max(0.0, weights[k] - rate * gradient);
            }
        }
        double total = 0;
        for (const double w : weights) {
            total += w;
        }
        // Picture n is on screen during [n, n + 1): its light counts as far when it ends a
        // refresh or more before the frame's span begins, or begins as long after its end.
        double far = 0;
        for (std::size_t k = 0; k < near.size(); ++k) {
            const auto n = static_cast<double>(near[k]);
            const double outside =
                std::max({0.0, shown[at].span.begin - (n + 1.0), n - shown[at].span.end});
            if (outside >= step) {
                far += weights[k];
            }
        }
        farthest = std::max(farthest, total > 0 ? far / total : 0.0);
    }
    std::printf("%-40s %10.3f %8.3f %7zu %14.2f\n", file.c_str(), band.mean, band.cv, band.count,
                farthest);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) {
        return simulated_displays();
    }
    if ((arguments.size() == 4 || arguments.size() == 6) && arguments[0] == "--frames" &&
        arguments[2] == "--fps") {
        unsigned width = screen_width;
        unsigned height = screen_height;
        if (arguments.size() == 6 &&
            (arguments[4] != "--size" ||
             std::sscanf(arguments[5].c_str(), "%ux%u", &width, &height) != 2 ||
             width % screen_width != 0 || height % screen_height != 0)) {
            std::fprintf(stderr, "motion_steps: --size is WxH, whole multiples of 320x200\n");
            return 2;
        }
        std::printf("%-40s %10s %8s %7s %14s\n", "frames", "band_step", "band_cv", "steps",
                    "far_share");
        return decoded_frames(arguments[1], std::atof(arguments[3].c_str()), width, height);
    }
    std::fprintf(stderr, "usage: motion_steps [--frames FILE.rgb|- --fps N [--size WxH]]\n");
    return 2;
}
