// SPDX-License-Identifier: GPL-2.0-or-later
// Spawning, perspective projection, shading by depth and retirement of the stars.
#include "intro/starfield/starfield.h"

#include "intro/scroller/scroller.h"
#include "intro/starfield/position_table.h"
#include "platform/platform.h"

namespace {

struct TableCounts {
    int negative = 0;
    int positive = 0;
    int zero = 0;
    int out_of_range = 0;
};

constexpr TableCounts count_table() {
    TableCounts counts;
    for (std::int16_t value : position_table) {
        if (value < -299 || value > 199) {
            ++counts.out_of_range;
        }
        if (value < 0) {
            ++counts.negative;
        } else if (value > 0) {
            ++counts.positive;
        } else {
            ++counts.zero;
        }
    }
    return counts;
}

// Within -299..199 a projected point never exceeds 227 columns or rows from the centre while
// the star is kept, so the 16-bit quotients below cannot overflow and depth never reaches 0.
static_assert(count_table().out_of_range == 0, "star table values lie in -299..199");
static_assert(count_table().zero == 0);
static_assert(count_table().negative == 295 && count_table().positive == 205);
static_assert(spawn_depth % 20 != 0, "a live star's depth never becomes exactly 0");

constexpr bool table_starts_with(std::uint16_t at, const std::int16_t (&expected)[8]) {
    for (std::uint16_t i = 0; i < 8; ++i) {
        if (position_table[at + i] != expected[i]) {
            return false;
        }
    }
    return true;
}
static_assert(table_starts_with(0, {11, 170, 138, -242, -39, -283, -72, -129}));
static_assert(table_starts_with(125, {-128, 147, 144, -142, -254, -183, 113, -22}));
static_assert(table_starts_with(250, {75, 79, -82, -14, -176, -202, 129, -47}));

// (v x 256) / depth as the 8086 does it: a 32-bit product, a signed division truncating
// towards 0, and the 16-bit quotient added to the centre with 16-bit wrap-around.
std::uint16_t project(std::int16_t world, std::uint16_t depth, std::uint16_t centre) {
    const std::int32_t product = static_cast<std::int32_t>(world) * 256;
    const auto quotient = static_cast<std::uint16_t>(product / static_cast<std::int32_t>(depth));
    return static_cast<std::uint16_t>(quotient + centre);
}

void retire(StarRecord& star) {
    star.depth = 0;
    --starfield.active_count;
}

}  // namespace

Starfield starfield;

void spawn_stars() {
    std::uint16_t slot = 0;
    while (starfield.active_count < star_slots) {
        while (slot < star_slots && starfield.stars[slot].depth != 0) {
            ++slot;
        }
        if (slot == star_slots) {
            return;
        }
        StarRecord& star = starfield.stars[slot];
        star.x = static_cast<std::int16_t>(position_table[starfield.x_index] * 8);
        star.y = static_cast<std::int16_t>(position_table[starfield.y_index] * 8);
        star.depth = spawn_depth;
        star.colour_bias = 0;  // screen_offset keeps the previous star's pixel, to be erased
        ++starfield.active_count;

        if (++starfield.x_index >= position_table_size) {
            starfield.x_index = 0;
        }
        if (++starfield.y_index >= position_table_size) {
            // The y index wrapping ends this frame's spawning, even with slots still free.
            starfield.y_index = 0;
            return;
        }
    }
}

void draw_stars() {
    for (StarRecord& star : starfield.stars) {
        if (star.depth == 0) {
            continue;
        }
        // A slot erases only the pixel it drew itself, so the band is never touched.
        frame_buffer_write(star.screen_offset, 0);

        // Unsigned tests: a negative column or row counts as too large.
        const std::uint16_t column = project(star.x, star.depth, centre_column);
        if (column >= screen_width) {
            retire(star);
            continue;
        }
        const std::uint16_t row = project(star.y, star.depth, centre_row);
        // The band's rows and its spare row are kept clear.
        if (row >= screen_height || (row >= band_first_row && row <= band_spare_row)) {
            retire(star);
            continue;
        }
        star.screen_offset = static_cast<std::uint16_t>(row * screen_width + column);

        const auto shade = static_cast<std::uint8_t>((star.depth >> 8) + star.colour_bias);
        frame_buffer_write(star.screen_offset,
                           static_cast<std::uint8_t>(shade + first_star_colour));
        star.depth =
            static_cast<std::uint16_t>((shade << 8) + (star.depth & 0xFF) - starfield.speed);
    }
}
