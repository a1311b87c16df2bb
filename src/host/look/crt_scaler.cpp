// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look by tables: the model's functions are called once per picture size, not per pixel.
#include "host/look/crt_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int picture_width = screen_width;
constexpr int picture_height = screen_height;
constexpr int channels = 3;
constexpr float encode_steps = 65535.0F;

// The glow's weight each way, for a neighbour `offset` pixels away (-1, 0 or 1).
constexpr std::array<float, 3> glow_weights{static_cast<float>(crt::glow_taps[0]),
                                            static_cast<float>(crt::glow_taps[1]),
                                            static_cast<float>(crt::glow_taps[2])};
constexpr float glow_weight(int offset) {
    return glow_weights[static_cast<std::size_t>(offset + 1)];
}

// `sum` += `weight` x `light`, the four at once in one vector register.
using FourFloats = float __attribute__((vector_size(16)));
void add_light(std::array<float, 4>& sum, float weight, const std::array<float, 4>& light) {
    FourFloats to{};
    FourFloats from{};
    std::memcpy(&to, sum.data(), sizeof to);
    std::memcpy(&from, light.data(), sizeof from);
    to += weight * from;
    std::memcpy(sum.data(), &to, sizeof to);
}

// Linear light to a colour word, through `table` (encode_).
inline std::uint32_t encode_word(const std::vector<std::uint8_t>& table,
                                 const std::array<float, 4>& light) {
    const auto step = [](float channel) {
        const float scaled = channel * encode_steps + 0.5F;
        return static_cast<std::int32_t>(std::min(std::max(scaled, 0.0F), encode_steps));
    };
    const std::array<std::int32_t, 3> steps{step(light[0]), step(light[1]), step(light[2])};
    return 0xFF000000U | std::uint32_t{table[static_cast<std::size_t>(steps[0])]} << 16U |
           std::uint32_t{table[static_cast<std::size_t>(steps[1])]} << 8U |
           std::uint32_t{table[static_cast<std::size_t>(steps[2])]};
}

int floor_to_int(double value) {
    return static_cast<int>(std::floor(value));
}

int ceil_to_int(double value) {
    return static_cast<int>(std::ceil(value));
}

}  // namespace

void CrtScaler::set_size(int width, int height) {
    if (width == width_ && height == height_) {
        return;
    }
    width_ = width;
    height_ = height;
    strength_ = crt::look_strength(height);
    for (std::size_t level = 0; level < level_light_.size(); ++level) {
        level_light_[level] =
            static_cast<float>(crt::level_light(static_cast<std::uint8_t>(level)));
    }
    if (encode_.empty()) {
        encode_.resize(65536);
        for (std::size_t at = 0; at < encode_.size(); ++at) {
            encode_[at] = crt::encode_light(static_cast<double>(at) / encode_steps);
        }
    }

    columns_.assign(static_cast<std::size_t>(width), {});
    for (int x = 0; x < width; ++x) {
        const crt::Extent extent = crt::device_column_extent(x, width);
        const int first = std::max(0, floor_to_int(extent.begin));
        const int end = std::min(picture_width, ceil_to_int(extent.end));
        ColumnTap& tap = columns_[static_cast<std::size_t>(x)];
        tap.first = static_cast<std::uint16_t>(first);
        tap.count = static_cast<std::uint16_t>(std::min(3, end - first));
        for (int k = 0; k < tap.count; ++k) {
            tap.cover[static_cast<std::size_t>(k)] =
                static_cast<float>(crt::column_cover(first + k, extent));
        }
        for (int channel = 0; channel < channels; ++channel) {
            tap.mask[static_cast<std::size_t>(channel)] =
                static_cast<float>(crt::mask_factor(x, channel, strength_));
        }
        tap.plain = tap.count == 1 && tap.cover[0] == 1.0F &&
                    tap.mask == std::array<float, 3>{1.0F, 1.0F, 1.0F};
        if (x > 0) {
            const ColumnTap& left = columns_[static_cast<std::size_t>(x) - 1];
            tap.repeats = left.first == tap.first && left.count == tap.count &&
                          left.cover == tap.cover && left.mask == tap.mask;
        }
    }

    repeats_until_.assign(static_cast<std::size_t>(width), width);
    for (int x = width - 2; x >= 0; --x) {
        const auto at = static_cast<std::size_t>(x);
        repeats_until_[at] = columns_[at + 1].repeats ? repeats_until_[at + 1] : x + 1;
    }
    not_plain_before_.assign(static_cast<std::size_t>(width) + 1, 0);
    for (std::size_t x = 0; x < columns_.size(); ++x) {
        not_plain_before_[x + 1] = not_plain_before_[x] + (columns_[x].plain ? 0 : 1);
    }
    for (std::size_t level = 0; level < plain_light_.size(); ++level) {
        plain_light_[level] = static_cast<float>(
            (1.0 - crt::glow_share) * crt::level_light(static_cast<std::uint8_t>(level)));
    }
    const auto glow_plain = static_cast<float>(crt::glow_share);

    rows_.assign(static_cast<std::size_t>(height), {});
    // A device row's place in the picture row its top edge is in, in 1/height of a row: rows
    // at the same place take their light alike, so the model is asked once for each place.
    std::vector<int> at_place(static_cast<std::size_t>(height), -1);
    for (int y = 0; y < height; ++y) {
        const crt::Extent lines = crt::device_row_lines(y, height);
        RowTaps& taps = rows_[static_cast<std::size_t>(y)];
        taps.first = crt::first_source_row(lines);
        const bool inside =
            taps.first >= 0 && taps.first + crt::rows_per_device_row <= picture_height;
        int& alike = at_place[static_cast<std::size_t>(picture_height * y % height)];
        if (inside && alike >= 0) {
            const RowTaps& model = rows_[static_cast<std::size_t>(alike)];
            taps.light = model.light;
            taps.glow = model.glow;
            taps.cover = model.cover;
            taps.lit = model.lit;
        }
        for (std::size_t k = 0; k < crt::rows_per_device_row && !(inside && alike >= 0); ++k) {
            const int row = taps.first + static_cast<int>(k);
            if (row < 0 || row >= picture_height) {
                continue;
            }
            bool lit = false;
            for (std::size_t level = 0; level < 64; ++level) {
                const double light = crt::level_light(static_cast<std::uint8_t>(level));
                taps.light[k][level] = static_cast<float>(
                    (1.0 - crt::glow_share) * crt::row_light(light, row, lines, strength_));
                lit = lit || taps.light[k][level] != 0.0F;
            }
            taps.glow[k] = static_cast<float>(crt::glow_share * crt::row_cover(row, lines));
            taps.cover[k] = static_cast<float>(crt::row_cover(row, lines));
            taps.lit[k] = lit || taps.glow[k] != 0.0F;
        }
        if (inside && alike < 0) {
            alike = y;
        }
        // The beams faded out and the row inside one picture row: that row's plain pixels.
        int lit_rows = 0;
        for (std::size_t k = 0; k < crt::rows_per_device_row; ++k) {
            if (taps.lit[k]) {
                ++lit_rows;
                taps.plain = static_cast<int>(k);
            }
        }
        if (strength_ != 0.0 || lit_rows != 1 ||
            taps.light[static_cast<std::size_t>(taps.plain)] != plain_light_ ||
            taps.glow[static_cast<std::size_t>(taps.plain)] != glow_plain) {
            taps.plain = -1;
        }
        if (y > 0) {
            const RowTaps& above = rows_[static_cast<std::size_t>(y) - 1];
            taps.repeats =
                above.first == taps.first && above.light == taps.light && above.glow == taps.glow;
        }
    }

    // A picture pixel's light reaches the device pixels that cover it, and through the glow
    // those that cover its neighbours.
    column_reach_.assign(picture_width, Reach{width, 0});
    for (int x = 0; x < width; ++x) {
        const ColumnTap& tap = columns_[static_cast<std::size_t>(x)];
        const int first = std::max(0, tap.first - 1);
        const int end = std::min(picture_width, tap.first + tap.count + 1);
        for (int column = first; column < end; ++column) {
            Reach& reach = column_reach_[static_cast<std::size_t>(column)];
            reach.begin = std::min(reach.begin, x);
            reach.end = std::max(reach.end, x + 1);
        }
    }
    row_reach_.assign(picture_height, Reach{height, 0});
    for (int y = 0; y < height; ++y) {
        const RowTaps& taps = rows_[static_cast<std::size_t>(y)];
        for (std::size_t k = 0; k < crt::rows_per_device_row; ++k) {
            if (!taps.lit[k]) {
                continue;
            }
            const int row = taps.first + static_cast<int>(k);
            for (int near = std::max(0, row - 1); near < std::min(picture_height, row + 2);
                 ++near) {
                Reach& reach = row_reach_[static_cast<std::size_t>(near)];
                reach.begin = std::min(reach.begin, y);
                reach.end = std::max(reach.end, y + 1);
            }
        }
    }
    for (Reach& reach : column_reach_) {
        reach.begin = std::min(reach.begin, reach.end);
    }
    for (Reach& reach : row_reach_) {
        reach.begin = std::min(reach.begin, reach.end);
    }
}

// The glow is found from the pixels that shine, each sending its light into the 3 x 3 pixels
// around it (itself among them), 1/4, 1/2, 1/4 each way, none beyond the picture's edges.
void CrtScaler::set_picture(std::span<const std::uint8_t, frame_buffer_size> pixels,
                            std::span<const std::uint8_t, dac_components> dac) {
    pixels_ = pixels.data();
    for (std::size_t index = 0; index < levels_.size(); ++index) {
        bool shines = false;
        for (std::size_t channel = 0; channel < channels; ++channel) {
            const auto level = static_cast<std::uint8_t>(dac[index * 3 + channel] & 63U);
            levels_[index][channel] = level;
            light_[index][channel] = level_light_[level];
            shines = shines || level != 0;
        }
        shines_[index] = shines ? 1 : 0;
    }
    // Eight pixels at a time past the black ones, where colour 0 is black.
    shining_.clear();
    const bool zero_is_black = shines_[0] == 0;
    constexpr std::size_t word = 8;
    for (std::size_t offset = 0; offset < frame_buffer_size; offset += word) {
        if (zero_is_black) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, pixels_ + offset, word);
            if (eight == 0) {
                continue;
            }
        }
        for (std::size_t at = offset; at < offset + word; ++at) {
            if (shines_[pixels_[at]] != 0) {
                shining_.push_back(static_cast<std::uint32_t>(at));
            }
        }
    }
    // Only the last picture's lit rows have anything to clear.
    lit_.resize(frame_buffer_size);
    place_.resize(frame_buffer_size);
    for (std::size_t row = 0; row < row_lit_.size(); ++row) {
        if (row_lit_[row]) {
            std::fill_n(lit_.begin() + static_cast<std::ptrdiff_t>(row * picture_width),
                        picture_width, 0);
            std::fill_n(place_.begin() + static_cast<std::ptrdiff_t>(row * picture_width),
                        picture_width, 0);
        }
    }
    lit_pixels_.resize(frame_buffer_size);
    glow_.resize(frame_buffer_size + 1);
    glow_[0] = {};
    places_ = 1;
    row_lit_.fill(false);
    for (const std::uint32_t offset : shining_) {
        const Light& light = light_[pixels_[offset]];
        const int row = static_cast<int>(offset / picture_width);
        const int column = static_cast<int>(offset % picture_width);
        const int first_column = std::max(0, column - 1);
        const int end_column = std::min(picture_width, column + 2);
        for (int near_row = std::max(0, row - 1); near_row < std::min(picture_height, row + 2);
             ++near_row) {
            row_lit_[static_cast<std::size_t>(near_row)] = true;
            const float down = glow_weight(near_row - row);
            for (int near_column = first_column; near_column < end_column; ++near_column) {
                const auto at = static_cast<std::size_t>(near_row * picture_width + near_column);
                if (lit_[at] == 0) {
                    lit_[at] = 1;
                    place_[at] = static_cast<std::uint16_t>(places_);
                    lit_pixels_[places_ - 1] = static_cast<std::uint32_t>(at);
                    glow_[places_] = {};
                    ++places_;
                }
                Light& glow = glow_[place_[at]];
                const float weight = down * glow_weight(near_column - column);
                add_light(glow, weight, light);
            }
        }
    }
    if (strength_ != 0.0) {
        return;
    }
    // With the beams faded out, a device row's light is the plain pixels' light of the rows it
    // covers, and most rows cover one: the colours those show.
    plain_words_.resize(places_);
    plain_words_[0] = 0xFF000000U;
    const auto glow_plain = static_cast<float>(crt::glow_share);
    for (std::size_t place = 1; place < places_; ++place) {
        const std::array<std::uint8_t, 3>& levels = levels_[pixels_[lit_pixels_[place - 1]]];
        Light& light = glow_[place];
        for (std::size_t channel = 0; channel < channels; ++channel) {
            light[channel] = plain_light_[levels[channel]] + glow_plain * light[channel];
        }
        plain_words_[place] = encode_word(encode_, light);
    }
}

// Where no picture column a device pixel covers sends light, it is black; the rest are sums
// through the tables. Black columns and rows are worth finding: most of the intro is black.
void CrtScaler::draw_area(void* out, std::size_t pitch, const Area& area) {
    if (area.w <= 0 || area.h <= 0) {
        return;
    }
    constexpr std::uint32_t black = 0xFF000000U;
    const ColumnTap& left = columns_[static_cast<std::size_t>(area.x)];
    const ColumnTap& right = columns_[static_cast<std::size_t>(area.x + area.w - 1)];
    const int first_column = left.first;
    const int end_column = right.first + right.count;
    line_.resize(static_cast<std::size_t>(end_column - first_column));
    black_.resize(line_.size());

    auto* row_out = static_cast<unsigned char*>(out);
    const auto row_bytes = static_cast<std::size_t>(area.w) * 4;
    for (int y = area.y; y < area.y + area.h; ++y, row_out += pitch) {
        const RowTaps& taps = rows_[static_cast<std::size_t>(y)];
        if (taps.repeats && y > area.y) {
            std::memcpy(row_out, row_out - pitch, row_bytes);
            continue;
        }
        auto* words = reinterpret_cast<std::uint32_t*>(row_out);
        if (taps.plain >= 0 && not_plain_before_[static_cast<std::size_t>(area.x + area.w)] ==
                                   not_plain_before_[static_cast<std::size_t>(area.x)]) {
            const int row = taps.first + taps.plain;
            const std::size_t first = static_cast<std::size_t>(row) * picture_width;
            const int end = area.x + area.w;
            for (int x = area.x; x < end;) {
                const auto at = static_cast<std::size_t>(x);
                const std::uint32_t word = plain_words_[place_[first + columns_[at].first]];
                const int until = std::min(end, repeats_until_[at]);
                std::fill(words + (x - area.x), words + (until - area.x), word);
                x = until;
            }
            continue;
        }
        if (strength_ == 0.0) {
            draw_plain_row(taps, words, area, first_column, end_column);
            continue;
        }
        // The picture rows that send this device row any light.
        std::array<std::size_t, crt::rows_per_device_row> sources{};  // their first pixels
        std::array<const std::array<float, 64>*, crt::rows_per_device_row> lights{};
        std::array<float, crt::rows_per_device_row> glows{};
        std::size_t count = 0;
        for (std::size_t k = 0; k < crt::rows_per_device_row; ++k) {
            const int row = taps.first + static_cast<int>(k);
            if (taps.lit[k] && row_lit_[static_cast<std::size_t>(row)]) {
                sources[count] = static_cast<std::size_t>(row) * picture_width;
                lights[count] = &taps.light[k];
                glows[count] = taps.glow[k];
                ++count;
            }
        }
        if (count == 0) {
            std::fill(words, words + area.w, black);
            continue;
        }
        for (int column = first_column; column < end_column;) {
            const auto at = static_cast<std::size_t>(column - first_column);
            // Eight dark columns at a time.
            if (column + 8 <= end_column) {
                std::uint64_t lit = 0;
                for (std::size_t j = 0; j < count; ++j) {
                    std::uint64_t eight = 0;
                    std::memcpy(&eight, lit_.data() + sources[j] + static_cast<std::size_t>(column),
                                sizeof eight);
                    lit |= eight;
                }
                if (lit == 0) {
                    std::fill_n(black_.begin() + static_cast<std::ptrdiff_t>(at), 8, 1);
                    std::fill_n(line_.begin() + static_cast<std::ptrdiff_t>(at), 8, Light{});
                    column += 8;
                    continue;
                }
            }
            bool lit = false;
            for (std::size_t j = 0; j < count; ++j) {
                lit = lit || lit_[sources[j] + static_cast<std::size_t>(column)] != 0;
            }
            black_[at] = lit ? 0 : 1;
            Light sum{};
            if (lit) {
                // A pixel not lit is black and has no glow, so the sum needs no test.
                for (std::size_t j = 0; j < count; ++j) {
                    const std::size_t pixel = sources[j] + static_cast<std::size_t>(column);
                    const std::array<std::uint8_t, 3>& levels = levels_[pixels_[pixel]];
                    const Light& glow = glow_[place_[pixel]];
                    const std::array<float, 64>& light = *lights[j];
                    for (std::size_t channel = 0; channel < channels; ++channel) {
                        sum[channel] += light[levels[channel]] + glows[j] * glow[channel];
                    }
                }
            }
            line_[at] = sum;
            ++column;
        }
        const int end = area.x + area.w;
        for (int x = area.x; x < end;) {
            const ColumnTap& tap = columns_[static_cast<std::size_t>(x)];
            const auto first = static_cast<std::size_t>(tap.first - first_column);
            bool dark = true;
            for (std::size_t k = 0; k < tap.count; ++k) {
                dark = dark && black_[first + k] != 0;
            }
            std::uint32_t word = black;
            if (!dark) {
                Light masked{};
                for (std::size_t channel = 0; channel < channels; ++channel) {
                    float sum = 0;
                    for (std::size_t k = 0; k < tap.count; ++k) {
                        sum += tap.cover[k] * line_[first + k][channel];
                    }
                    masked[channel] = sum * tap.mask[channel];
                }
                word = encode_word(encode_, masked);
            }
            // And the columns right of it that repeat it.
            const int until = std::min(end, repeats_until_[static_cast<std::size_t>(x)]);
            std::fill(words + (x - area.x), words + (until - area.x), word);
            x = until;
        }
    }
}

// A device row where the beams are faded out: the plain light of the rows it covers, by how
// much of it each covers (no mask either).
void CrtScaler::draw_plain_row(const RowTaps& taps, std::uint32_t* words, const Area& area,
                               int first_column, int end_column) {
    constexpr std::uint32_t black = 0xFF000000U;
    std::array<std::size_t, crt::rows_per_device_row> sources{};  // their first pixels
    std::array<float, crt::rows_per_device_row> covers{};
    std::size_t count = 0;
    for (std::size_t k = 0; k < crt::rows_per_device_row; ++k) {
        const int row = taps.first + static_cast<int>(k);
        if (taps.lit[k] && row_lit_[static_cast<std::size_t>(row)]) {
            sources[count] = static_cast<std::size_t>(row) * picture_width;
            covers[count] = taps.cover[k];
            ++count;
        }
    }
    if (count == 0) {
        std::fill(words, words + area.w, black);
        return;
    }
    if (not_plain_before_[static_cast<std::size_t>(area.x + area.w)] ==
        not_plain_before_[static_cast<std::size_t>(area.x)]) {
        // Each device column one picture column's: its colour straight from the rows' light.
        const int end = area.x + area.w;
        for (int x = area.x; x < end;) {
            const auto column = columns_[static_cast<std::size_t>(x)].first;
            Light sum{};
            std::uint16_t lit = 0;
            for (std::size_t j = 0; j < count; ++j) {
                const std::uint16_t place = place_[sources[j] + column];
                lit |= place;
                add_light(sum, covers[j], glow_[place]);
            }
            const std::uint32_t word = lit != 0 ? encode_word(encode_, sum) : black;
            const int until = std::min(end, repeats_until_[static_cast<std::size_t>(x)]);
            std::fill(words + (x - area.x), words + (until - area.x), word);
            x = until;
        }
        return;
    }
    for (int column = first_column; column < end_column; ++column) {
        Light sum{};
        for (std::size_t j = 0; j < count; ++j) {
            add_light(sum, covers[j], glow_[place_[sources[j] + static_cast<std::size_t>(column)]]);
        }
        line_[static_cast<std::size_t>(column - first_column)] = sum;
    }
    const int end = area.x + area.w;
    for (int x = area.x; x < end;) {
        const ColumnTap& tap = columns_[static_cast<std::size_t>(x)];
        const auto first = static_cast<std::size_t>(tap.first - first_column);
        Light sum{};
        for (std::size_t k = 0; k < tap.count; ++k) {
            add_light(sum, tap.cover[k], line_[first + k]);
        }
        const std::uint32_t word =
            sum[0] != 0.0F || sum[1] != 0.0F || sum[2] != 0.0F ? encode_word(encode_, sum) : black;
        const int until = std::min(end, repeats_until_[static_cast<std::size_t>(x)]);
        std::fill(words + (x - area.x), words + (until - area.x), word);
        x = until;
    }
}
