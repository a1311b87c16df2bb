// SPDX-License-Identifier: GPL-2.0-or-later
// Start colours, the saved DAC image and the fade to black.
#include "intro/palette/palette.h"

namespace {

constexpr bool start_palette_is_six_bit() {
    for (std::uint8_t component : start_palette) {
        if (component > 63) {
            return false;
        }
    }
    return true;
}
static_assert(start_palette_is_six_bit(), "DAC components have 6 bits");

// The stars' grey ramp: index 6 is the nearest visible shade, 20 the farthest, 3 levels apart.
constexpr bool star_ramp_is_even() {
    for (int index = 6; index <= 20; ++index) {
        const int level = 45 - 3 * (index - 6);
        for (int c = 0; c < 3; ++c) {
            if (start_palette[index * 3 + c] != level) {
                return false;
            }
        }
    }
    return true;
}
static_assert(star_ramp_is_even(), "star shades 6..20 run from 45 down to 3 in steps of 3");

}  // namespace

DacImage dac_image;

void load_start_palette() {
    set_dac_block(0, start_palette_entries, start_palette);
}

void save_palette() {
    // Nothing may move the DAC's index between setting it and the last read.
    mask_interrupts();
    read_dac(0, dac_components, dac_image.components);
    for (std::uint8_t& component : dac_image.components) {
        component = static_cast<std::uint8_t>(component & 63);
    }
    unmask_interrupts();
}

void fade_out() {
    mask_interrupts();
    for (std::uint16_t step = 0; step < fade_steps; ++step) {
        // Dim before the first write, so the first faded picture is already one level darker.
        for (std::uint8_t& component : dac_image.components) {
            if (component != 0) {
                --component;
            }
        }
        wait_vertical_retrace();
        write_dac(0, dac_components, dac_image.components);
    }
    unmask_interrupts();
}
