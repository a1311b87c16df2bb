// SPDX-License-Identifier: GPL-2.0-or-later
// Palette indexes to the window texture's pixels.
#include "host/drawing/texture_rows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Converts one picture into a buffer whose rows are longer than the picture's, then checks each
// pixel against the colour table and each padding word against its fill value.
TEST(TextureRows, ConvertsEveryPixelIntoRowsOfAnyPitch) {
    StoredPicture picture;
    for (std::size_t entry = 0; entry < dac_entries; ++entry) {
        // Blue and green together make each entry's levels unique: entry 200 gets blue 8 and green
        // 3, so a wrong index shows.
        picture.dac[entry * 3 + 2] = static_cast<std::uint8_t>(entry % 64);
        picture.dac[entry * 3 + 1] = static_cast<std::uint8_t>(entry / 64);
    }
    picture.dac_version = 1;
    DacColours colours;
    colours.update(picture);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        // 31 is odd, so any 256 neighbours in a row use every index; each row starts 193 further
        // on, modulo 256, exposing swapped rows.
        picture.pixels[i] = static_cast<std::uint8_t>(i * 31 + i / 320);
    }
    constexpr std::size_t pitch_words = 328;  // a row and some padding the converter leaves alone
    std::vector<std::uint32_t> out(pitch_words * 200, 0x12345678u);
    // The pitch is in bytes: 328 words are 1312.
    write_texture_rows(colours, picture.pixels, out.data(), pitch_words * 4);
    for (std::size_t row = 0; row < 200; ++row) {
        for (std::size_t column = 0; column < 320; ++column) {
            ASSERT_EQ(out[row * pitch_words + column],
                      colours.argb(picture.pixels[row * 320 + column]))
                << row << ", " << column;
        }
        for (std::size_t column = 320; column < pitch_words; ++column) {
            ASSERT_EQ(out[row * pitch_words + column], 0x12345678u);
        }
    }
}

}  // namespace
