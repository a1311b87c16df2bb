// SPDX-License-Identifier: GPL-2.0-or-later
// Parsing cells and reading the band back against the font.
#include "terminal/cell_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "host/terminal/fit.h"
#include "host/terminal/symbols_renderer.h"
#include "intro/palette/palette.h"
#include "intro/scroller/font.h"

namespace test_support {

namespace {

// Splits a sequence's parameters at the semicolons. The list starts with one 0, so an empty text
// gives {0}, which makes a bare ESC[m a reset, and "1;;5" gives {1, 0, 5}. Other characters, such
// as a leading '?', are skipped.
std::vector<int> numbers(const std::string& text) {
    std::vector<int> values{0};
    for (char c : text) {
        if (c == ';') {
            values.push_back(0);
        } else if (c >= '0' && c <= '9') {
            values.back() = values.back() * 10 + (c - '0');
        }
    }
    return values;
}

// The lead byte alone tells the length: 0xE2, which starts the block elements, gives 3, and 0xF0,
// which starts the sextants, gives 4.
std::size_t utf8_length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

// Picture rows, both ends included, so nine rows are compared.
constexpr int band_top = 90;
constexpr int band_bottom = 98;  // the last row with text

}  // namespace

// Colours are kept as 0xRRGGBB for the 2;r;g;b form and as the bare palette index for 5;n, with
// nothing to tell the two apart later; -1 is the terminal's default. The length checks keep a
// cut-off colour from reading past the list.
void Screen::apply_sgr(const std::vector<int>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == 0) {
            foreground = background = -1;
        } else if ((values[i] == 38 || values[i] == 48) && i + 4 < values.size() &&
                   values[i + 1] == 2) {
            // 38;2;255;0;0 gives 0xFF0000. Stepping over the four values afterwards keeps the 255
            // and the zeros from being taken for codes of their own; a 0 would reset the colours.
            const int colour = values[i + 2] << 16 | values[i + 3] << 8 | values[i + 4];
            (values[i] == 38 ? foreground : background) = colour;
            i += 4;
        } else if ((values[i] == 38 || values[i] == 48) && i + 2 < values.size() &&
                   values[i + 1] == 5) {
            (values[i] == 38 ? foreground : background) = values[i + 2];
            i += 2;
        } else if (capture && values[i] == 39) {
            foreground = -1;
        } else if (capture && values[i] == 49) {
            background = -1;
        } else if (!capture) {
            // Strict for the renderer's own output, where an unknown code fails the test; in a
            // capture it is passed over.
            ADD_FAILURE() << "unexpected SGR " << values[i];
        }
    }
}

// The cursor and the colours are members, so they carry over from one call to the next. A failed
// ASSERT leaves the function at once, with the rest of the bytes unread.
void Screen::feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        if (bytes[i] == '\x1b') {
            ASSERT_EQ(bytes[i + 1], '[');
            std::size_t end = i + 2;
            // A control sequence ends at its first byte from 0x40 to 0x7E; everything before that
            // is parameters.
            while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) {
                ++end;
            }
            const std::string parameters = bytes.substr(i + 2, end - i - 2);
            const char final_byte = bytes[end];
            if (final_byte == 'H') {
                // Positions are sent row first and count from 1: "12;5" is row 11, column 4 here.
                // Both numbers have to be present.
                const std::vector<int> at = numbers(parameters);
                row = at[0] - 1;
                column = at[1] - 1;
            } else if (final_byte == 'J') {
                // Blanks the whole screen whatever the parameter says, and leaves the cursor and
                // colours alone.
                cells.assign(cells.size(), Cell{});
            } else if (final_byte == 'm') {
                apply_sgr(numbers(parameters));
            } else {
                EXPECT_TRUE(capture || parameters == "?2026") << parameters << final_byte;
            }
            i = end + 1;
            continue;
        }
        if (capture && bytes[i] == '\n') {
            ++row;
            column = 0;
            ++i;
            continue;
        }
        const std::size_t length = utf8_length(static_cast<unsigned char>(bytes[i]));
        // A capture larger than this screen is clipped, while the same thing in the renderer's
        // output fails the check below.
        if (capture && (row >= rows || column >= columns)) {
            i += length;
            continue;
        }
        ASSERT_LT(column, columns) << "written past the last column";
        // A one-byte glyph, in practice the space, is stored without a foreground, because a space
        // shows only its background; two such cells then compare equal whatever ink was set.
        at(column, row) = {bytes.substr(i, length), length == 1 ? -1 : foreground, background};
        ++column;
        i += length;
    }
}

// For half blocks bit 0 is the upper pixel; the lower one has no bit set in either glyph and so
// takes the background.
int symbol_pattern(const std::string& glyph, CellSymbols symbols) {
    if (symbols == CellSymbols::sextants) {
        return sextant_pattern(glyph);
    }
    if (symbols == CellSymbols::half_blocks) {
        return glyph == " " ? 0 : glyph == "\xE2\x96\x80" ? 1 : -1;
    }
    // Searches the renderer's own table, so its bit layout is not repeated here.
    for (unsigned pattern = 0; pattern < 16; ++pattern) {
        if (SymbolsRenderer::quadrant(pattern) == glyph) {
            return static_cast<int>(pattern);
        }
    }
    return -1;
}

// Unicode's run of 60 sextants leaves out four of the 64 patterns, because older characters
// already show them: space (0), left half (21), right half (42) and full block (63). Those are
// matched by hand first.
int sextant_pattern(const std::string& glyph) {
    if (glyph == " ") {
        return 0;
    }
    // The left column is bits 0, 2 and 4: 1 + 4 + 16 = 21. The right column is bits 1, 3 and 5:
    // 42.
    if (glyph == "\xE2\x96\x8C") {
        return 21;
    }
    if (glyph == "\xE2\x96\x90") {
        return 42;
    }
    if (glyph == "\xE2\x96\x88") {
        return 63;
    }
    // Counted as the top row alone, bits 0 and 1, the same pattern as the third sextant character.
    if (glyph == "\xE2\x96\x80") {
        return 3;
    }
    if (glyph.size() == 4 && glyph.compare(0, 3, "\xF0\x9F\xAC") == 0) {
        const int offset = static_cast<unsigned char>(glyph[3]) - 0x80;
        if (offset >= 0 && offset < 60) {
            int pattern = offset + 1;
            // Steps over the two gaps in order, the second test seeing the result of the first:
            // offset 19 gives 20, offset 20 gives 22, offset 39 gives 41, offset 40 gives 43 and
            // the last, 59, gives 62.
            pattern += pattern >= 21 ? 1 : 0;
            pattern += pattern >= 42 ? 1 : 0;
            return pattern;
        }
    }
    return -1;
}

std::size_t misread(const std::string& text, const std::string& message) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return text.size();
    }
    const std::string words = text.substr(first, text.find_last_not_of(' ') + 1 - first);
    // A short piece could fit somewhere by chance, so it counts as wholly misread, as does one
    // longer than the message.
    if (words.size() < 20 || words.size() > message.size()) {
        return words.size();
    }
    std::size_t fewest = words.size();
    // Tries every place where the words lie wholly inside the message; they are not wrapped round
    // its end.
    for (std::size_t at = 0; at + words.size() <= message.size(); ++at) {
        std::size_t differ = 0;
        for (std::size_t i = 0; i < words.size(); ++i) {
            differ += words[i] != message[at + i];
        }
        fewest = std::min(fewest, differ);
    }
    return fewest;
}

// Truecolor is needed because red() below takes a cell's colour apart as 0xRRGGBB, which a palette
// index is not.
Screen draw_symbols(const StoredPicture& picture, const TerminalGeometry& geometry,
                    CellSymbols symbols) {
    SymbolsRenderer renderer(ColourDepth::truecolor, symbols);
    renderer.resize(geometry);
    std::string out;
    renderer.draw(picture, out);
    Screen screen(geometry.columns, geometry.rows);
    screen.feed(out);
    return screen;
}

namespace {

// Which of the band's cell pixels show red, row by row of the band's cell-pixel rows.
struct BandPixels {
    int width = 0;                       // cell pixels across the picture
    std::vector<int> source_columns;     // the picture column at each one's centre
    std::vector<std::vector<bool>> lit;  // [band row][column]
};

// 0x650000 (red 101) counts and 0x640000 does not; the default colour, -1, is refused first.
bool red(int colour) {
    return colour >= 0 && ((colour >> 16) & 0xFF) > 100 && ((colour >> 8) & 0xFF) == 0 &&
           (colour & 0xFF) == 0;
}

BandPixels band_pixels(const Screen& screen, const TerminalGeometry& geometry,
                       CellSymbols symbols) {
    const CellArea area = fit_four_by_three(geometry.columns, geometry.rows, 2.0);
    const auto [across, down] = cell_pixels(symbols);
    BandPixels band;
    band.width = area.columns * across;
    const int height = area.rows * down;
    for (int x = 0; x < band.width; ++x) {
        // The picture column under the centre of cell pixel x, in whole numbers. With a picture
        // 320 wide on 160 cell pixels, x = 0 gives 320 / 320 = 1 and x = 1 gives 3.
        band.source_columns.push_back((2 * x + 1) * screen_width / (2 * band.width));
    }
    for (int y = 0; y < height; ++y) {
        const int source_row = (2 * y + 1) * screen_height / (2 * height);
        // How many rows remain depends on the terminal's size, so two bands can be compared only
        // when drawn for the same geometry and symbols.
        if (source_row < band_top || source_row > band_bottom) {
            continue;
        }
        std::vector<bool> line(static_cast<std::size_t>(band.width));
        for (int x = 0; x < band.width; ++x) {
            const Screen::Cell& cell = screen.at(area.column + x / across, area.row + y / down);
            const int pattern = symbol_pattern(cell.glyph, symbols);
            // For sextants, 2 across and 3 down, the bottom right pixel is bit 2 * 2 + 1 = 5. An
            // empty pattern (0) and an unknown glyph (-1) both count as background.
            const bool foreground =
                pattern > 0 && (pattern >> ((y % down) * across + x % across) & 1) != 0;
            line[static_cast<std::size_t>(x)] = red(foreground ? cell.foreground : cell.background);
        }
        band.lit.push_back(std::move(line));
    }
    return band;
}

// The glyph drawn at every 8th column from `phase` on across the band, as the intro draws it.
BandPixels glyph_everywhere(std::size_t glyph, int phase, const TerminalGeometry& geometry,
                            CellSymbols symbols) {
    auto picture = std::make_unique<StoredPicture>();
    picture->number = 1;
    for (std::size_t i = 0; i < sizeof start_palette; ++i) {
        picture->dac[i] = start_palette[i];
    }
    // Starts one step left of the phase so that the columns before it are filled too: at phase 6
    // the first start is -2, and the glyph's columns from 2 on land at x = 0 onwards. Neighbours
    // then affect the edge pixels as they do in a full band.
    for (int start = phase - 8; start < screen_width; start += 8) {
        for (int r = 0; r < static_cast<int>(glyph_height); ++r) {
            for (int c = 0; c < static_cast<int>(glyph_width); ++c) {
                const int x = start + c;
                if (x >= 0 && x < screen_width) {
                    // The font sheet holds its glyphs side by side, so a row of one glyph starts
                    // glyph * glyph_width into the sheet's row.
                    picture->pixels[static_cast<std::size_t>((band_top + r) * screen_width + x)] =
                        font_bitmap.pixels[static_cast<std::size_t>(r) * font_sheet_width +
                                           glyph * glyph_width + static_cast<std::size_t>(c)];
                }
            }
        }
    }
    return band_pixels(draw_symbols(*picture, geometry, symbols), geometry, symbols);
}

}  // namespace

std::string read_band(const Screen& screen, const TerminalGeometry& geometry, double* misfit,
                      CellSymbols symbols) {
    const BandPixels seen = band_pixels(screen, geometry, symbols);
    std::string best_text;
    int best_misses = -1;
    int counted = 0;
    for (int phase = 0; phase < 8; phase += 2) {
        std::vector<BandPixels> glyphs;
        for (std::size_t glyph = 0; glyph < glyph_count; ++glyph) {
            // The references go through the same renderer and the same reading as the screen under
            // test, so losses from scaling show up equally on both sides.
            glyphs.push_back(glyph_everywhere(glyph, phase, geometry, symbols));
        }
        std::string text;
        int misses = 0;
        int pixels = 0;
        // Whole glyph cells only.
        for (int start = phase; start + 8 <= screen_width; start += 8) {
            int fewest = -1;
            char read = '?';
            for (std::size_t glyph = 0; glyph < glyph_count; ++glyph) {
                int differ = 0;
                int here = 0;
                for (int x = 0; x < seen.width; ++x) {
                    const int column = seen.source_columns[static_cast<std::size_t>(x)];
                    // Only cell pixels whose centre lies inside this glyph's 8 columns take part.
                    if (column < start || column >= start + 8) {
                        continue;
                    }
                    for (std::size_t y = 0; y < seen.lit.size(); ++y) {
                        ++here;
                        differ += seen.lit[y][static_cast<std::size_t>(x)] !=
                                  glyphs[glyph].lit[y][static_cast<std::size_t>(x)];
                    }
                }
                // Strictly fewer, so on a tie the earlier glyph stays.
                if (fewest < 0 || differ < fewest) {
                    fewest = differ;
                    read = glyph_alphabet[glyph];
                }
                // `here` is the same for each glyph, so it is added once, after the last one.
                if (glyph + 1 == glyph_count) {
                    pixels += here;
                }
            }
            misses += fewest;
            text += read;
        }
        // Phases compete by their total of differing pixels; on a tie the smaller phase stays.
        if (best_misses < 0 || misses < best_misses) {
            best_misses = misses;
            best_text = text;
            counted = pixels;
        }
    }
    if (misfit != nullptr) {
        *misfit = counted > 0 ? static_cast<double>(best_misses) / counted : 1.0;
    }
    return best_text;
}

}  // namespace test_support
