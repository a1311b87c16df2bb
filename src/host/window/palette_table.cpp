// The DAC's colours as the desktop's pixels.
#include "host/window/palette_table.h"

#include <cstring>

#include "platform/emulated/presenter.h"

namespace {

// The same colours the recordings carry.
constexpr std::uint32_t widen(std::uint8_t level) {
    return widen_dac_level(static_cast<std::uint8_t>(level & 0x3F));
}

}  // namespace

bool PaletteTable::update(std::span<const std::uint8_t, dac_components> dac,
                          std::uint64_t dac_version) {
    if (version_ == dac_version) {
        return false;
    }
    for (std::size_t entry = 0; entry < dac_entries; ++entry) {
        colours_[entry] = 0xFF000000u | widen(dac[entry * 3]) << 16 |
                          widen(dac[entry * 3 + 1]) << 8 | widen(dac[entry * 3 + 2]);
    }
    version_ = dac_version;
    ++rebuilds_;
    return true;
}

void PaletteTable::convert(std::span<const std::uint8_t, frame_buffer_size> pixels, void* out,
                           std::size_t pitch) const {
    const std::uint8_t* source = pixels.data();
    auto* row_bytes = static_cast<unsigned char*>(out);
    for (std::size_t row = 0; row < screen_height; ++row, row_bytes += pitch) {
        std::uint32_t converted[screen_width];
        for (std::size_t column = 0; column < screen_width; ++column) {
            converted[column] = colours_[source[column]];
        }
        // The texture's rows need not be aligned for 32-bit stores, so the row goes in whole.
        std::memcpy(row_bytes, converted, sizeof converted);
        source += screen_width;
    }
}
