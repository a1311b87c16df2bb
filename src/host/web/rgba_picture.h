// SPDX-License-Identifier: GPL-2.0-or-later
// A picture as a canvas takes it: every palette index looked up in the DAC, 8 bits a component.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/emulated/dac_colours.h"
#include "platform/emulated/presenter.h"

class RgbaPicture {
  public:
    static constexpr std::size_t size = std::size_t{frame_buffer_size} * 4;

    // In the colours every presenter and recording shows.
    void convert(const Picture& picture);

    const std::array<std::uint8_t, size>& bytes() const { return bytes_; }

  private:
    DacColours colours_;
    std::array<std::uint8_t, size> bytes_{};
};
