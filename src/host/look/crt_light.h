// SPDX-License-Identifier: GPL-2.0-or-later
// Light as the CRT look on the processor sums it, and its tables that are the same at every
// size: the light of each DAC level, and linear light to display levels.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace crt {

// Red, green and blue light, and a fourth that stays 0: four floats go through the processor's
// vector instructions as one.
using Light = std::array<float, 4>;

inline constexpr float encode_steps = 65535.0F;

struct LevelTables {
    std::array<float, 64> light{};  // of each DAC level
    // The part of it a plain pixel sends itself, beside the glow's share.
    std::array<float, 64> plain_light{};
    std::array<std::uint8_t, 65536> encode{};  // linear light x 65535 to display level
};
// Made once, on first use, from any thread.
const LevelTables& level_tables();

// `sum` += `weight` x `light`, the four at once in one vector register.
inline void add_light(Light& sum, float weight, const Light& light) {
    using FourFloats = float __attribute__((vector_size(16)));
    FourFloats to{};
    FourFloats from{};
    std::memcpy(&to, sum.data(), sizeof to);
    std::memcpy(&from, light.data(), sizeof from);
    to += weight * from;
    std::memcpy(sum.data(), &to, sizeof to);
}

// Linear light to a colour word (0xFFRRGGBB), through `encode`.
inline std::uint32_t encode_word(const std::array<std::uint8_t, 65536>& encode,
                                 const Light& light) {
    const auto step = [](float channel) {
        const float scaled = channel * encode_steps + 0.5F;
        return static_cast<std::int32_t>(std::min(std::max(scaled, 0.0F), encode_steps));
    };
    const std::array<std::int32_t, 3> steps{step(light[0]), step(light[1]), step(light[2])};
    return 0xFF000000U | std::uint32_t{encode[static_cast<std::size_t>(steps[0])]} << 16U |
           std::uint32_t{encode[static_cast<std::size_t>(steps[1])]} << 8U |
           std::uint32_t{encode[static_cast<std::size_t>(steps[2])]};
}

}  // namespace crt
