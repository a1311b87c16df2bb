// Writes the intro's built-in tables and constants as a NASM include file, straight from the C++
// headers, so the assembly program and the portable intro always show the same message, glyphs,
// stars and colours. Runs on the build machine. Usage: make_tables OUTPUT.inc
#include <cstdio>
#include <string>

#include "driver/intro.h"
#include "palette/palette.h"
#include "scroller/font.h"
#include "scroller/message.h"
#include "scroller/scroller.h"
#include "starfield/position_table.h"
#include "starfield/starfield.h"

namespace {

class IncludeFile {
  public:
    void constant(const char* name, long value) {
        text_ += std::string(name) + " equ " + std::to_string(value) + "\n";
    }

    // `count` values of `width` bytes (1: db, 2: dw) under `label`, sixteen to a line.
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

    out.table("scroll_message", scroll_message, sizeof scroll_message, "the message, ending in 0");
    out.table("glyph_alphabet", glyph_alphabet, glyph_count, "a character's place is its cell");
    out.table("font_bitmap", font_bitmap.pixels, sizeof font_bitmap.pixels,
              "9 rows of 320 palette indexes");
    out.table("position_table", position_table, position_table_size, "the star table");
    out.table("start_palette", start_palette, sizeof start_palette, "entries 0..22, R, G, B");
    out.table("exit_credit", exit_credit, sizeof exit_credit - 1, "CR LF credit CR LF '$'");

    if (!write_whole(argv[1], out.text())) {
        std::fprintf(stderr, "make_tables: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
