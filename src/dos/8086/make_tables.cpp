// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the intro's built-in tables and constants as a NASM include file, straight from the C++
// headers, so the assembly program and the portable intro always show the same message, glyphs,
// stars and colours on the same screen through the same ports. Runs on the build machine.
// Usage: make_tables OUTPUT.inc
#include <cstdio>
#include <string>

#include "intro/driver/intro.h"
#include "intro/palette/palette.h"
#include "intro/scroller/font.h"
#include "intro/scroller/message.h"
#include "intro/scroller/scroller.h"
#include "intro/starfield/position_table.h"
#include "intro/starfield/starfield.h"
#include "platform/display_check.h"
#include "platform/pc_addresses.h"
#include "platform/platform.h"

namespace {

class IncludeFile {
  public:
    // A preprocessor constant, so the program can also test it with %if.
    void constant(const char* name, long value) {
        text_ += "%assign " + std::string(name) + " " + std::to_string(value) + "\n";
    }

    // `count` values of T under `label` (db for bytes, dw for words), sixteen to a line.
    template <typename T>
    void table(const char* label, const T* values, std::size_t count, const char* comment) {
        text_ += "\n; " + std::string(comment) + "\n" + label + ":";
        const char* directive = sizeof(T) == 1 ? "db" : "dw";
        for (std::size_t i = 0; i < count; ++i) {
            text_ += i % 16 == 0 ? std::string("\n    ") + directive + " " : std::string(", ");
            text_ += std::to_string(static_cast<long>(values[i]));
        }
        text_ += "\n";
    }

    const std::string& text() const { return text_; }

  private:
    std::string text_ = "; Generated from the intro's C++ headers by make_tables; do not edit.\n\n";
};

// Written next to the output and renamed over it, so a failed run leaves no half-written file.
bool write_whole(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_tables OUTPUT.inc\n");
        return 2;
    }
    const Starfield starfield_at_start;
    const Scroller scroller_at_start;

    IncludeFile out;
    out.constant("SCREEN_WIDTH", screen_width);
    out.constant("SCREEN_HEIGHT", screen_height);
    out.constant("VIDEO_SEGMENT", video_segment);
    out.constant("PORT_DAC_READ_INDEX", port_dac_read_index);
    out.constant("PORT_DAC_WRITE_INDEX", port_dac_write_index);
    out.constant("PORT_DAC_DATA", port_dac_data);
    out.constant("PORT_INPUT_STATUS", port_input_status);
    out.constant("STATUS_VERTICAL_RETRACE", status_vertical_retrace);
    out.constant("PORT_KEYBOARD_DATA", port_keyboard_data);
    out.constant("BAND_FIRST_ROW", band_first_row);
    out.constant("BAND_ROWS", band_rows);
    out.constant("BAND_SPARE_ROW", band_spare_row);
    out.constant("SCROLL_STEP_PIXELS", scroll_step_pixels);
    out.constant("CENTRE_COLUMN", centre_column);
    out.constant("CENTRE_ROW", centre_row);
    out.constant("FIRST_STAR_COLOUR", first_star_colour);
    out.constant("STAR_SLOTS", star_slots);
    out.constant("SPAWN_DEPTH", spawn_depth);
    out.constant("FIRST_X_INDEX", starfield_at_start.x_index);
    out.constant("FIRST_Y_INDEX", starfield_at_start.y_index);
    out.constant("STAR_SPEED", starfield_at_start.speed);
    out.constant("POSITION_TABLE_SIZE", position_table_size);
    out.constant("FIRST_MESSAGE_POSITION", scroller_at_start.message_position);
    out.constant("GLYPH_WIDTH", glyph_width);
    out.constant("GLYPH_HEIGHT", glyph_height);
    out.constant("FONT_SHEET_WIDTH", font_sheet_width);
    out.constant("START_PALETTE_ENTRIES", start_palette_entries);
    out.constant("FADE_STEPS", fade_steps);
    out.constant("DAC_COMPONENTS", dac_components);
    out.constant("SCAN_CODE_ESCAPE", scan_code_escape);
    out.constant("VIDEO_MODE_GRAPHICS", video_mode_graphics);
    out.constant("VIDEO_MODE_TEXT", video_mode_text);
    out.constant("BIOS_READ_DISPLAY_COMBINATION", bios_read_display_combination);
    out.constant("DISPLAY_COMBINATION_KNOWN", display_combination_known);
    out.constant("DISPLAY_VGA_MONOCHROME", display_vga_monochrome);
    out.constant("DISPLAY_VGA_COLOUR", display_vga_colour);
    out.constant("DISPLAY_MCGA_MONOCHROME", display_mcga_monochrome);
    out.constant("DISPLAY_MCGA_COLOUR", display_mcga_colour);
    out.constant("EXIT_CODE_NO_VGA", exit_code_no_vga);

    out.table("scroll_message", scroll_message, sizeof scroll_message, "the message, ending in 0");
    out.table("glyph_alphabet", glyph_alphabet, glyph_count, "a character's place is its cell");
    out.table("font_bitmap", font_bitmap.pixels, sizeof font_bitmap.pixels,
              "9 rows of 320 palette indexes");
    out.table("position_table", position_table, position_table_size, "the star table");
    out.table("start_palette", start_palette, sizeof start_palette, "entries 0..22, R, G, B");
    out.table("exit_credit", exit_credit, sizeof exit_credit - 1, "CR LF credit CR LF '$'");
    out.table("vga_needed_message", vga_needed_message, sizeof vga_needed_message - 1,
              "the line on a display without mode 13h, CR LF '$'");

    if (!write_whole(argv[1], out.text())) {
        std::fprintf(stderr, "make_tables: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
