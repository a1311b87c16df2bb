// SPDX-License-Identifier: GPL-2.0-or-later
// A picture's light for the CRT look: its glow, from the few pixels that shine.
#include "host/look/crt_picture_light.h"

#include <algorithm>

namespace {

constexpr int picture_width = screen_width;
constexpr int picture_height = screen_height;
constexpr int channels = 3;

// The glow's weight each way, for a neighbour `offset` pixels away (-1, 0 or 1).
constexpr std::array<float, 3> glow_weights{static_cast<float>(crt::glow_taps[0]),
                                            static_cast<float>(crt::glow_taps[1]),
                                            static_cast<float>(crt::glow_taps[2])};
constexpr float glow_weight(int offset) {
    return glow_weights[static_cast<std::size_t>(offset + 1)];
}

}  // namespace

void CrtPictureLight::set(const CrtSizeTables& tables,
                          std::span<const std::uint8_t, frame_buffer_size> pixels,
                          std::span<const std::uint8_t, dac_components> dac) {
    pixels_ = pixels.data();
    find_shining(tables.levels(), dac);
    spread_glow();
    if (tables.strength() == 0.0) {
        add_plain_light(tables.levels());
    }
}

void CrtPictureLight::find_shining(const crt::LevelTables& level_tables,
                                   std::span<const std::uint8_t, dac_components> dac) {
    for (std::size_t index = 0; index < levels_.size(); ++index) {
        bool shines = false;
        for (std::size_t channel = 0; channel < channels; ++channel) {
            const auto level = static_cast<std::uint8_t>(dac[index * 3 + channel] & 63U);
            levels_[index][channel] = level;
            light_[index][channel] = level_tables.light[level];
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
}

// The glow is found from the pixels that shine, each sending its light into the 3 x 3 pixels
// around it (itself among them), 1/4, 1/2, 1/4 each way, none beyond the picture's edges.
void CrtPictureLight::spread_glow() {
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
        const crt::Light& light = light_[pixels_[offset]];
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
                crt::Light& glow = glow_[place_[at]];
                const float weight = down * glow_weight(near_column - column);
                crt::add_light(glow, weight, light);
            }
        }
    }
}

// With the beams faded out, a device row's light is the plain pixels' light of the rows it
// covers, and most rows cover one: the colours those show.
void CrtPictureLight::add_plain_light(const crt::LevelTables& level_tables) {
    plain_words_.resize(places_);
    plain_words_[0] = 0xFF000000U;
    const auto glow_plain = static_cast<float>(crt::glow_share);
    for (std::size_t place = 1; place < places_; ++place) {
        const std::array<std::uint8_t, 3>& levels = levels_[pixels_[lit_pixels_[place - 1]]];
        crt::Light& light = glow_[place];
        for (std::size_t channel = 0; channel < channels; ++channel) {
            light[channel] =
                level_tables.plain_light[levels[channel]] + glow_plain * light[channel];
        }
        plain_words_[place] = crt::encode_word(level_tables.encode, light);
    }
}
