// From palette indexes to 32-bit ARGB pixels: one table lookup a pixel, the table rebuilt only
// when the DAC was written since the last picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/platform.h"

class PaletteTable {
  public:
    // Brings the table up to date; returns whether it had to be rebuilt.
    bool update(std::span<const std::uint8_t, dac_components> dac, std::uint64_t dac_version);

    // Writes 320 x 200 pixels, each row `pitch` bytes after the one before.
    void convert(std::span<const std::uint8_t, frame_buffer_size> pixels, void* out,
                 std::size_t pitch) const;

    std::uint32_t colour(std::uint8_t index) const { return colours_[index]; }
    std::uint64_t rebuilds() const { return rebuilds_; }

  private:
    std::array<std::uint32_t, dac_entries> colours_{};
    std::optional<std::uint64_t> version_;
    std::uint64_t rebuilds_ = 0;
};
