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
    }

    rows_.assign(static_cast<std::size_t>(height), {});
    for (int y = 0; y < height; ++y) {
        const crt::Extent lines = crt::device_row_lines(y, height);
        RowTaps& taps = rows_[static_cast<std::size_t>(y)];
        taps.first = crt::first_source_row(lines);
        for (std::size_t k = 0; k < crt::rows_per_device_row; ++k) {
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
            taps.lit[k] = lit || taps.glow[k] != 0.0F;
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

// The glow of picture rows first_row to end_row, columns first_column to end_column, into glow_:
// each way 1/4, 1/2, 1/4 of the neighbours' light, nothing from beyond the picture.
void CrtScaler::glow_rows(std::span<const std::uint8_t, frame_buffer_size> pixels,
                          std::span<const std::uint8_t, dac_components> dac, int first_row,
                          int end_row, int first_column, int end_column) {
    glow_first_row_ = first_row;
    const auto rows = static_cast<std::size_t>(end_row - first_row);
    constexpr auto row_floats = static_cast<std::size_t>(channels * picture_width);
    glow_.assign(rows * row_floats, 0.0F);
    // The light of one picture row, across: rows first_row - 1 to end_row, one at a time.
    std::array<std::array<float, row_floats>, 3> across{};
    const auto blur_across = [&](int row, std::array<float, row_floats>& out) {
        out.fill(0.0F);
        if (row < 0 || row >= picture_height) {
            return;
        }
        const std::uint8_t* indexes = pixels.data() + static_cast<std::size_t>(row) * picture_width;
        const auto light_at = [&](int column, int channel) {
            if (column < 0 || column >= picture_width) {
                return 0.0F;
            }
            return level_light_[dac[indexes[column] * 3U + static_cast<unsigned>(channel)] & 63U];
        };
        for (int column = first_column; column < end_column; ++column) {
            for (int channel = 0; channel < channels; ++channel) {
                out[static_cast<std::size_t>(channel * picture_width + column)] =
                    0.25F * light_at(column - 1, channel) + 0.5F * light_at(column, channel) +
                    0.25F * light_at(column + 1, channel);
            }
        }
    };
    blur_across(first_row - 1, across[0]);
    blur_across(first_row, across[1]);
    for (int row = first_row; row < end_row; ++row) {
        const auto at = static_cast<std::size_t>(row - first_row);
        blur_across(row + 1, across[(at + 2) % 3]);
        const auto& above = across[at % 3];
        const auto& here = across[(at + 1) % 3];
        const auto& below = across[(at + 2) % 3];
        float* out = glow_.data() + at * row_floats;
        for (int channel = 0; channel < channels; ++channel) {
            for (int column = first_column; column < end_column; ++column) {
                const auto i = static_cast<std::size_t>(channel * picture_width + column);
                out[i] = 0.25F * above[i] + 0.5F * here[i] + 0.25F * below[i];
            }
        }
    }
}

void CrtScaler::scale_area(std::span<const std::uint8_t, frame_buffer_size> pixels,
                           std::span<const std::uint8_t, dac_components> dac, void* out,
                           std::size_t pitch, const Area& area) {
    if (area.w <= 0 || area.h <= 0) {
        return;
    }
    const ColumnTap& left = columns_[static_cast<std::size_t>(area.x)];
    const ColumnTap& right = columns_[static_cast<std::size_t>(area.x + area.w - 1)];
    const int first_column = left.first;
    const int end_column = right.first + right.count;
    const int first_row = std::max(0, rows_[static_cast<std::size_t>(area.y)].first);
    const int end_row = std::clamp(
        rows_[static_cast<std::size_t>(area.y + area.h - 1)].first + crt::rows_per_device_row, 0,
        picture_height);
    glow_rows(pixels, dac, first_row, std::max(first_row, end_row), first_column, end_column);
    line_.resize(static_cast<std::size_t>(end_column - first_column));

    auto* row_out = static_cast<unsigned char*>(out);
    const auto row_bytes = static_cast<std::size_t>(area.w) * 4;
    for (int y = area.y; y < area.y + area.h; ++y, row_out += pitch) {
        const RowTaps& taps = rows_[static_cast<std::size_t>(y)];
        if (taps.repeats && y > area.y) {
            std::memcpy(row_out, row_out - pitch, row_bytes);
            continue;
        }
        std::fill(line_.begin(), line_.end(), std::array<float, 3>{});
        for (std::size_t k = 0; k < crt::rows_per_device_row; ++k) {
            if (!taps.lit[k]) {
                continue;
            }
            const int row = taps.first + static_cast<int>(k);
            const std::uint8_t* indexes =
                pixels.data() + static_cast<std::size_t>(row) * picture_width;
            const float* glow = glow_.data() + static_cast<std::size_t>(row - glow_first_row_) *
                                                   channels * picture_width;
            const auto& light = taps.light[k];
            const float glow_weight = taps.glow[k];
            for (int column = first_column; column < end_column; ++column) {
                const unsigned entry = indexes[column] * 3U;
                auto& sum = line_[static_cast<std::size_t>(column - first_column)];
                for (unsigned channel = 0; channel < channels; ++channel) {
                    sum[channel] +=
                        light[dac[entry + channel] & 63U] +
                        glow_weight * glow[channel * picture_width + static_cast<unsigned>(column)];
                }
            }
        }
        auto* words = reinterpret_cast<std::uint32_t*>(row_out);
        for (int x = area.x; x < area.x + area.w; ++x) {
            const ColumnTap& tap = columns_[static_cast<std::size_t>(x)];
            std::uint32_t word = 0xFF000000U;
            for (std::size_t channel = 0; channel < channels; ++channel) {
                float sum = 0;
                for (std::size_t k = 0; k < tap.count; ++k) {
                    sum += tap.cover[k] *
                           line_[static_cast<std::size_t>(tap.first - first_column) + k][channel];
                }
                const float scaled = sum * tap.mask[channel] * encode_steps + 0.5F;
                const auto at = static_cast<std::size_t>(std::clamp(scaled, 0.0F, encode_steps));
                word |= std::uint32_t{encode_[at]} << (16 - 8 * channel);
            }
            words[x - area.x] = word;
        }
    }
}
