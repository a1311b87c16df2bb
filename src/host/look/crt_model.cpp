// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look's functions, in double precision: the reference the faster paths are held to.
#include "host/look/crt_model.h"

#include <algorithm>
#include <cmath>

namespace crt {

namespace {

constexpr int picture_width = screen_width;
constexpr int picture_height = screen_height;

}  // namespace

double level_light(std::uint8_t level) {
    return std::pow(widen_dac_level(level) / 255.0, light_gamma);
}

std::uint8_t encode_light(double light) {
    const double clipped = std::clamp(light, 0.0, 1.0);
    return static_cast<std::uint8_t>(std::lround(255.0 * std::pow(clipped, 1.0 / light_gamma)));
}

double look_strength(int target_height) {
    const double per_line = static_cast<double>(target_height) / beam_lines;
    const double t = std::clamp((per_line - fade_begin) / (fade_end - fade_begin), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double beam_sigma(double light) {
    return beam_sigma_dark + (beam_sigma_bright - beam_sigma_dark) * std::clamp(light, 0.0, 1.0);
}

double normal_cdf(double z) {
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

Extent device_column_extent(int x, int target_width) {
    const double step = static_cast<double>(picture_width) / target_width;
    return {x * step, (x + 1) * step};
}

Extent device_row_lines(int y, int target_height) {
    const double step = static_cast<double>(beam_lines) / target_height;
    return {y * step, (y + 1) * step};
}

int first_source_row(const Extent& lines) {
    return static_cast<int>(std::floor(lines.begin / 2.0)) - 1;
}

namespace {

double overlap(double a0, double a1, double b0, double b1) {
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

}  // namespace

double row_cover(int row, const Extent& lines) {
    return overlap(lines.begin, lines.end, 2.0 * row, 2.0 * row + 2.0) / (lines.end - lines.begin);
}

double column_cover(int column, const Extent& columns) {
    return overlap(columns.begin, columns.end, column, column + 1.0) /
           (columns.end - columns.begin);
}

double row_light(double light, int row, const Extent& lines, double strength) {
    const double sigma = beam_sigma(light);
    double beams = 0;
    for (int line = 2 * row; line < 2 * row + 2; ++line) {
        const double centre = line + 0.5;
        beams +=
            normal_cdf((lines.end - centre) / sigma) - normal_cdf((lines.begin - centre) / sigma);
    }
    beams /= lines.end - lines.begin;
    return light * ((1.0 - strength) * row_cover(row, lines) + strength * beams);
}

double mask_factor(int x, int channel, double strength) {
    const double mask = x % mask_period == channel ? mask_lit : mask_dim;
    return 1.0 + strength * (mask - 1.0);
}

void compute_source_light(std::span<const std::uint8_t, frame_buffer_size> pixels,
                          std::span<const std::uint8_t, dac_components> dac, SourceLight& out) {
    for (int row = 0; row < picture_height; ++row) {
        for (int column = 0; column < picture_width; ++column) {
            const std::uint8_t index =
                pixels[static_cast<std::size_t>(row * picture_width + column)];
            for (int channel = 0; channel < 3; ++channel) {
                const std::uint8_t level = dac[static_cast<std::size_t>(index * 3 + channel)] & 63;
                out.light_[SourceLight::at(channel, row, column)] =
                    static_cast<float>(level_light(level));
            }
        }
    }
    out.compute_glow();
}

void SourceLight::compute_glow() {
    for (int channel = 0; channel < 3; ++channel) {
        for (int row = 0; row < picture_height; ++row) {
            for (int column = 0; column < picture_width; ++column) {
                double sum = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int r = row + dy;
                        const int c = column + dx;
                        if (r < 0 || r >= picture_height || c < 0 || c >= picture_width) {
                            continue;  // nothing lit beyond the picture
                        }
                        sum += glow_taps[static_cast<std::size_t>(dy + 1)] *
                               glow_taps[static_cast<std::size_t>(dx + 1)] * light(channel, r, c);
                    }
                }
                glow_[at(channel, row, column)] = static_cast<float>(sum);
            }
        }
    }
}

Rgb crt_pixel(const SourceLight& source, int target_width, int target_height, int x, int y) {
    const double strength = look_strength(target_height);
    const Extent lines = device_row_lines(y, target_height);
    const Extent columns = device_column_extent(x, target_width);
    const int first_row = first_source_row(lines);
    const int first_column = std::max(0, static_cast<int>(std::floor(columns.begin)));
    const int end_column = std::min(picture_width, static_cast<int>(std::ceil(columns.end)));
    std::array<std::uint8_t, 3> out{};
    for (int channel = 0; channel < 3; ++channel) {
        double sum = 0;
        for (int column = first_column; column < end_column; ++column) {
            const double cover = column_cover(column, columns);
            for (int row = std::max(0, first_row);
                 row < std::min(picture_height, first_row + rows_per_device_row); ++row) {
                const double light = source.light(channel, row, column);
                sum += cover *
                       ((1.0 - glow_share) * row_light(light, row, lines, strength) +
                        glow_share * row_cover(row, lines) * source.glow(channel, row, column));
            }
        }
        out[static_cast<std::size_t>(channel)] =
            encode_light(sum * mask_factor(x, channel, strength));
    }
    return {out[0], out[1], out[2]};
}

}  // namespace crt
