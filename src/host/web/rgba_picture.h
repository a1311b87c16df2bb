// A picture as a canvas takes it: every palette index looked up in the DAC, 8 bits a component.
#pragma once

#include <array>
#include <cstdint>

#include "platform/emulated/presenter.h"

class RgbaPicture {
  public:
    static constexpr std::size_t size = std::size_t{frame_buffer_size} * 4;

    // Widens the DAC as the PNG recorder does, so both show the same colours.
    void convert(const Picture& picture);

    const std::array<std::uint8_t, size>& bytes() const { return bytes_; }

  private:
    void widen_palette(const Picture& picture);

    std::array<std::uint32_t, dac_entries> palette_{};  // R, G, B, A in memory order
    std::uint64_t palette_version_ = 0;
    bool palette_valid_ = false;
    std::array<std::uint8_t, size> bytes_{};
};
