// SPDX-License-Identifier: GPL-2.0-or-later
// The DAC's 256 colours as today's displays and files take them: 8 bits a component, widened by
// one rule, and kept until the DAC is written again. Every presenter and encoder reads them here.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "platform/emulated/presenter.h"

// A DAC level of 6 bits as 8 bits, 63 becoming 255: round(v x 255 / 63). The DAC keeps only the
// low 6 bits of what is written, so only those count.
constexpr std::uint8_t widen_dac_level(std::uint8_t level) {
    return static_cast<std::uint8_t>(((level & 63) * 255 + 31) / 63);
}

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

class DacColours {
  public:
    // Brings the colours up to date with the picture's DAC: rebuilt when its version differs
    // from the last one seen (or on the first picture), else nothing. Returns whether it was.
    bool update(const Picture& picture) { return update(picture.dac, picture.dac_version); }
    bool update(const StoredPicture& picture) { return update(picture.dac, picture.dac_version); }

    Rgb rgb(std::uint8_t index) const { return rgb_[index]; }
    // 0xFFRRGGBB: opaque, as one 32-bit word (a texture's ARGB8888 pixel).
    std::uint32_t argb(std::uint8_t index) const { return argb_[index]; }
    const std::array<std::uint32_t, dac_entries>& argb_words() const { return argb_; }
    // R, G, B and 255 in memory order (a canvas's RGBA pixel), whatever the machine's byte order.
    const std::array<std::uint32_t, dac_entries>& rgba_words() const { return rgba_; }

    std::uint64_t rebuilds() const { return rebuilds_; }

  private:
    // The rule for each of the 64 levels, worked out once by the compiler.
    static std::uint8_t widened(std::uint8_t level) {
        static constexpr std::array<std::uint8_t, 64> levels = [] {
            std::array<std::uint8_t, 64> table{};
            for (std::size_t at = 0; at < table.size(); ++at) {
                table[at] = widen_dac_level(static_cast<std::uint8_t>(at));
            }
            return table;
        }();
        return levels[level & 63];
    }

    bool update(std::span<const std::uint8_t, dac_components> dac, std::uint64_t dac_version) {
        if (version_ == dac_version) {
            return false;
        }
        for (std::size_t entry = 0; entry < dac_entries; ++entry) {
            const Rgb colour{widened(dac[entry * 3]), widened(dac[entry * 3 + 1]),
                             widened(dac[entry * 3 + 2])};
            rgb_[entry] = colour;
            argb_[entry] = 0xFF000000u | std::uint32_t{colour.r} << 16 |
                           std::uint32_t{colour.g} << 8 | colour.b;
            const std::uint8_t bytes[4] = {colour.r, colour.g, colour.b, 255};
            std::memcpy(&rgba_[entry], bytes, sizeof bytes);
        }
        version_ = dac_version;
        ++rebuilds_;
        return true;
    }

    std::array<Rgb, dac_entries> rgb_{};
    std::array<std::uint32_t, dac_entries> argb_{};
    std::array<std::uint32_t, dac_entries> rgba_{};
    std::optional<std::uint64_t> version_;
    std::uint64_t rebuilds_ = 0;
};
