// SPDX-License-Identifier: GPL-2.0-or-later
// Feeding the message into the band and moving the band, one frame at a time.
#include "intro/scroller/scroller.h"

#include "intro/scroller/font.h"
#include "intro/scroller/message.h"
#include "platform/platform.h"

namespace {

// The band's second row, column 0: the slice is written one row down at the left edge, where the
// move of the whole band as one run of bytes carries it to columns 318..319 of the row above.
constexpr std::uint16_t slice_offset = (band_first_row + 1) * screen_width;
constexpr std::uint16_t band_offset = band_first_row * screen_width;
constexpr std::uint16_t band_bytes = band_rows * screen_width;
constexpr std::uint16_t pairs_per_glyph = glyph_width / scroll_step_pixels;

static_assert(slice_offset == 29120 && band_offset == 28800);

// Cell 38, the space, and the unused cell 39 are blank; only colours 0, 2 and 3 occur;
// letters leave column 7 and digits column 0 of their cell empty.
constexpr bool font_sheet_is_well_formed() {
    for (std::uint16_t row = 0; row < glyph_height; ++row) {
        for (std::uint16_t column = 0; column < font_sheet_width; ++column) {
            const std::uint8_t colour = font_bitmap.pixels[row * font_sheet_width + column];
            const std::uint16_t cell = column / glyph_width;
            const std::uint16_t x = column % glyph_width;
            if (colour != 0 && colour != 2 && colour != 3) {
                return false;
            }
            const bool blank =
                cell >= 38 || (cell < 26 && x == 7) || (cell >= 26 && cell < 36 && x == 0);
            if (blank && colour != 0) {
                return false;
            }
        }
    }
    return true;
}
static_assert(font_sheet_is_well_formed());

std::uint16_t next_message_byte() {
    char byte = scroll_message[scroller.message_position++];
    if (byte == 0) {
        // No empty frame at the wrap: the first character is taken at once.
        scroller.message_position = 0;
        byte = scroll_message[scroller.message_position++];
    }
    std::uint16_t cell = 0;
    while (glyph_alphabet[cell] != byte) {  // bounded: every message character is proven present
        ++cell;
    }
    return cell;
}

}  // namespace

Scroller scroller;

void scroll_step() {
    if (scroller.column_pair == 0) {
        scroller.glyph_cell = next_message_byte();
    }
    const auto sheet_column = static_cast<std::uint16_t>(glyph_width * scroller.glyph_cell +
                                                         scroll_step_pixels * scroller.column_pair);
    for (std::uint16_t row = 0; row < glyph_height; ++row) {
        const std::uint8_t* slice = &font_bitmap.pixels[row * font_sheet_width + sheet_column];
        const auto offset = static_cast<std::uint16_t>(slice_offset + row * screen_width);
        frame_buffer_write(offset, slice[0]);
        frame_buffer_write(static_cast<std::uint16_t>(offset + 1), slice[1]);
    }
    // One block move of all ten rows: row 100's first two pixels, never drawn, keep row 99 at 0.
    frame_buffer_move(band_offset, band_offset + scroll_step_pixels, band_bytes);

    if (++scroller.column_pair == pairs_per_glyph) {
        scroller.column_pair = 0;
    }
}
