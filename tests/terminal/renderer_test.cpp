// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing pictures as terminal output: what reaches the screen, and how little is resent.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/drawing/sharp.h"
#include "host/terminal/fit.h"
#include "host/terminal/kitty_renderer.h"
#include "host/terminal/raw_mode.h"
#include "host/terminal/sixel_renderer.h"
#include "host/terminal/symbols_renderer.h"
#include "intro/scroller/message.h"
#include "platform/emulated/dac_colours.h"
#include "support/files.h"
#include "support/reference_recording.h"
#include "terminal/cell_screen.h"
#include "terminal/pixel_screen.h"

namespace {

constexpr std::uint8_t red = 2;
constexpr std::uint8_t grey = 7;

std::unique_ptr<StoredPicture> picture_with(
    const std::map<std::pair<int, int>, std::uint8_t>& dots) {
    auto picture = std::make_unique<StoredPicture>();
    picture->number = 1;
    picture->dac[red * 3] = 52;
    for (std::size_t c = 0; c < 3; ++c) {
        picture->dac[grey * 3 + c] = 45;
    }
    for (const auto& [at, index] : dots) {
        picture->pixels[static_cast<std::size_t>(at.second * screen_width + at.first)] = index;
    }
    return picture;
}

using test_support::Screen;

TEST(Fit, KeepsFourByThreeCentred) {
    struct Case {
        int columns, rows;
        double aspect;
        CellArea expected;
    };
    const std::vector<Case> cases = {
        {80, 25, 2.0, {6, 0, 67, 25}},      // a classic console: limited by its height
        {200, 60, 2.0, {20, 0, 160, 60}},   //
        {100, 100, 2.0, {0, 31, 100, 38}},  // a tall one: limited by its width
        {80, 25, 1.0, {23, 0, 33, 25}},     // square cells
        {1, 1, 2.0, {0, 0, 1, 1}},          // never smaller than a cell
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fit_four_by_three(c.columns, c.rows, c.aspect), c.expected)
            << c.columns << "x" << c.rows;
    }
}

// A terminal's word on its size is believed only as far as anything could be drawn for it: the
// cells' count and size bounded, their shape kept, the usual cell where it says no pixels.
TEST(BelievableGeometry, BoundsCellsAndPixelsKeepingTheCellsShape) {
    struct Case {
        winsize reported;  // rows, columns, pixels across, pixels down
        int columns, rows, cell_width_px, cell_height_px;
    };
    const std::vector<Case> cases = {
        {{50, 160, 1600, 1000}, 160, 50, 10, 20},       // as it says
        {{50, 160, 0, 0}, 160, 50, 0, 0},               // no pixels: the usual cell stands in
        {{50, 160, 100, 30}, 160, 50, 0, 0},            // fewer pixels than cells
        {{65535, 65535, 0, 0}, 1000, 500, 0, 0},        // cells without end
        {{1, 1, 65535, 65535}, 1, 1, 64, 64},           // one square cell of 65535 pixels
        {{1000, 2000, 65535, 65535}, 1000, 500, 4, 8},  // 32 x 65 cells, 4096 pixels at most
        {{65535, 65535, 65535, 65535}, 1000, 500, 1, 1},
    };
    for (const Case& c : cases) {
        const TerminalGeometry geometry = believable_geometry(c.reported);
        EXPECT_EQ(geometry.columns, c.columns) << c.reported.ws_col << "x" << c.reported.ws_row;
        EXPECT_EQ(geometry.rows, c.rows) << c.reported.ws_col << "x" << c.reported.ws_row;
        EXPECT_EQ(geometry.cell_width_px, c.cell_width_px) << c.reported.ws_xpixel;
        EXPECT_EQ(geometry.cell_height_px, c.cell_height_px) << c.reported.ws_ypixel;
        EXPECT_LE(geometry.columns * geometry.cell_width_px, 4096);
        EXPECT_LE(geometry.rows * geometry.cell_height_px, 4096);
    }
}

TEST(SymbolsRenderer, SendsOnlyChangedCellsAndEndsUpAsAFreshDrawing) {
    const TerminalGeometry geometry{.columns = 82, .rows = 25};  // 67 x 25 cells, offset 7
    SymbolsRenderer renderer(ColourDepth::truecolor, CellSymbols::half_blocks);
    renderer.resize(geometry);
    Screen screen(82, 25);

    const auto first = picture_with({{{102, 95}, red}, {{10, 6}, grey}});
    std::string out;
    renderer.draw(*first, out);
    screen.feed(out);
    const std::size_t full_size = out.size();

    // The band's red and a single-pixel star both show, though a half cell covers ~5 x 4 pixels.
    const int red_cell = 7 + 102 * 67 / 320;
    EXPECT_EQ(screen.at(red_cell, 11).background, 0xD20000);  // the lower half, in 52 of 63
    EXPECT_EQ(screen.at(7 + 2, 0), (Screen::Cell{"\xE2\x96\x80", 0x000000, 0xB6B6B6}));

    // The star moves and the palette darkens the red: only those cells are sent again.
    auto second = picture_with({{{102, 95}, red}, {{200, 150}, grey}});
    second->dac[red * 3] = 20;
    second->dac_version = 1;
    out.clear();
    renderer.draw(*second, out);
    EXPECT_LT(out.size(), full_size / 20);
    screen.feed(out);

    SymbolsRenderer fresh(ColourDepth::truecolor, CellSymbols::half_blocks);
    fresh.resize(geometry);
    Screen expected(82, 25);
    std::string whole;
    fresh.draw(*second, whole);
    expected.feed(whole);
    EXPECT_TRUE(screen.cells == expected.cells);

    out.clear();
    renderer.draw(*second, out);
    EXPECT_EQ(out, "") << "an unchanged picture sends nothing";

    renderer.resize(geometry);
    out.clear();
    renderer.draw(*second, out);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos) << "a resize redraws on a cleared screen";
}

TEST(SymbolsRenderer, UsesTheNearestOf256ColoursWhenThatIsAllThereIs) {
    EXPECT_EQ(nearest_xterm_colour(0, 0, 0), 16);
    EXPECT_EQ(nearest_xterm_colour(255, 255, 255), 231);
    EXPECT_EQ(nearest_xterm_colour(210, 0, 0), 160);
    EXPECT_EQ(nearest_xterm_colour(128, 128, 128), 244);  // a grey-ramp entry beats the cube

    SymbolsRenderer renderer(ColourDepth::indexed_256, CellSymbols::half_blocks);
    renderer.resize({.columns = 82, .rows = 25});
    Screen screen(82, 25);
    std::string out;
    renderer.draw(*picture_with({{{102, 95}, red}}), out);
    screen.feed(out);
    EXPECT_EQ(screen.at(7 + 102 * 67 / 320, 11).background, 160);
}

TEST(SymbolsRenderer, NamesEverySextantPatternOnce) {
    struct Case {
        unsigned pattern;
        const char* glyph;
    };
    const Case cases[] = {
        {0, " "},
        {1, "\xF0\x9F\xAC\x80"},   // U+1FB00, top left only
        {2, "\xF0\x9F\xAC\x81"},   // top right
        {20, "\xF0\x9F\xAC\x93"},  // middle right and bottom left
        {21, "\xE2\x96\x8C"},      // the left half, from the block elements
        {22, "\xF0\x9F\xAC\x94"},  // the sextants go on after the gap
        {42, "\xE2\x96\x90"},      // the right half
        {62, "\xF0\x9F\xAC\xBB"},  // U+1FB3B, the last
        {63, "\xE2\x96\x88"},      // the full block
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SymbolsRenderer::sextant(c.pattern), c.glyph) << c.pattern;
    }
    std::vector<std::string> all;
    for (unsigned pattern = 0; pattern < 64; ++pattern) {
        all.push_back(SymbolsRenderer::sextant(pattern));
        EXPECT_EQ(test_support::sextant_pattern(all.back()), static_cast<int>(pattern));
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());
}

// Two strokes two pixels wide with a one-pixel gap, the message's letters in small: sampled at
// their centres they stay apart where the brightest-wins rule would join them, and a star of one
// pixel beside them still shows.
TEST(SymbolsRenderer, SextantsKeepStrokesApartAndStarsVisible) {
    std::map<std::pair<int, int>, std::uint8_t> dots;
    for (int row = 90; row < 99; ++row) {
        for (const int column : {150, 151, 153, 154}) {
            dots[{column, row}] = red;
        }
    }
    dots[{40, 40}] = grey;
    const TerminalGeometry geometry{.columns = 160, .rows = 50};  // 133 x 50 cells, offset 13
    const Screen screen = test_support::draw_symbols(*picture_with(dots), geometry);
    // Cell pixels across the picture: 266, so columns 150..154 fall on 124.7..129.
    std::string row;
    const int y = 91 * 150 / 200;  // a cell-pixel row inside the band
    for (int x = 120; x < 134; ++x) {
        const Screen::Cell& cell = screen.at(13 + x / 2, y / 3);
        const int pattern = test_support::sextant_pattern(cell.glyph);
        ASSERT_GE(pattern, 0) << cell.glyph;
        const bool on = (pattern >> ((y % 3) * 2 + x % 2) & 1) != 0;
        row += (on ? cell.foreground : cell.background) == 0xD20000 ? '#' : '.';
    }
    EXPECT_EQ(row, "....##.##.....");
    int star_cells = 0;
    for (const Screen::Cell& cell : screen.cells) {
        star_cells += cell.foreground == 0xB6B6B6;
    }
    EXPECT_EQ(star_cells, 1);
}

StoredPicture stored(const test_support::DecodedPng& png, std::uint64_t number) {
    StoredPicture picture;
    picture.number = number;
    std::copy(png.pixels.begin(), png.pixels.end(), picture.pixels.begin());
    // A PNG's palette ends at the highest index in use; the DAC entries past it stay black.
    picture.dac.fill(0);
    for (std::size_t i = 0; i < std::min(picture.dac.size(), png.palette.size()); ++i) {
        picture.dac[i] = static_cast<std::uint8_t>((png.palette[i] * 63 + 127) / 255);
    }
    return picture;
}

// The message read back, glyph by glyph, from the cells the recorder's pictures are drawn as,
// in each kind of symbols at the size it needs and above: at worst one glyph in the 24 on screen
// is taken for a look-alike where not every picture column is sampled ("m" and "n" differ in one
// column); below that size, the note after leaving says how many cells it needs.
TEST(SymbolsRenderer, TheMessageCanBeReadAtTheSizesItNeeds) {
    const std::string message = std::string(scroll_message) + scroll_message;
    struct Case {
        CellSymbols symbols;
        TerminalGeometry geometry;
        std::size_t misread;
    };
    const std::vector<Case> cases = {
        {CellSymbols::sextants, {.columns = 133, .rows = 50}, 1},
        {CellSymbols::sextants, {.columns = 160, .rows = 50}, 1},
        {CellSymbols::sextants, {.columns = 200, .rows = 60}, 0},
        {CellSymbols::quadrants, {.columns = 200, .rows = 75}, 1},
        {CellSymbols::quadrants, {.columns = 240, .rows = 80}, 0},
        {CellSymbols::half_blocks, {.columns = 240, .rows = 90}, 1},
    };
    // The last pictures before the fade, the glyphs at each of the four places they scroll
    // through: nearly 200 columns of the message have come in.
    const auto last = static_cast<std::uint64_t>(test_support::reference_loop_frames);
    for (std::uint64_t number = last - 3; number <= last; ++number) {
        const auto png = test_support::reference_picture(number);
        ASSERT_TRUE(png) << "no reference recording";
        const auto picture = std::make_unique<StoredPicture>(stored(*png, number));
        for (const Case& c : cases) {
            double misfit = 1;
            const std::string text =
                test_support::read_band(test_support::draw_symbols(*picture, c.geometry, c.symbols),
                                        c.geometry, &misfit, c.symbols);
            EXPECT_LE(test_support::misread(text, message), c.misread)
                << c.geometry.columns << " x " << c.geometry.rows << ", picture " << number
                << ": \"" << text << "\"";
            EXPECT_LT(misfit, 0.05) << text;

            SymbolsRenderer renderer(ColourDepth::truecolor, c.symbols);
            renderer.resize(c.geometry);
            EXPECT_EQ(renderer.note_after_leaving(), "");
        }
    }
    SymbolsRenderer renderer(ColourDepth::truecolor, CellSymbols::sextants);
    renderer.resize({.columns = 80, .rows = 25});
    renderer.resize({.columns = 160, .rows = 50});
    renderer.resize({.columns = 100, .rows = 35});
    EXPECT_EQ(renderer.note_after_leaving(),
              "the message is readable in a terminal of 133 x 50 cells or more; this one had 80 x "
              "25");
    // At the shape of xterm's cells (6 x 13), for its quadrants.
    SymbolsRenderer xterm(ColourDepth::indexed_256, CellSymbols::quadrants);
    xterm.resize({.columns = 80, .rows = 24, .cell_width_px = 6, .cell_height_px = 13});
    EXPECT_EQ(xterm.note_after_leaving(),
              "the message is readable in a terminal of 217 x 75 cells or more; this one had 80 x "
              "24");
}

// The sizes the program's closing line gives are the ones docs/terminal.md gives.
TEST(SymbolsRenderer, TheDocsGiveTheReadableSizesTheProgramSays) {
    const std::string docs = test_support::read_text(STARSCROLL_SOURCE_DIR "/docs/terminal.md");
    for (const auto& [symbols, name] : {std::pair{CellSymbols::sextants, "sextants"},
                                        std::pair{CellSymbols::quadrants, "quadrants"},
                                        std::pair{CellSymbols::half_blocks, "half blocks"}}) {
        const TerminalGeometry size = SymbolsRenderer::readable_size(symbols);
        const std::string row = std::string("| ") + name + " | " + std::to_string(size.columns) +
                                " \xC3\x97 " + std::to_string(size.rows) + " |";
        EXPECT_NE(docs.find(row), std::string::npos) << row;
    }
}

// The kitty payload of one transmission, unpacked: the control keys and the decoded bytes.
struct KittyImage {
    std::string keys;
    std::string data;
    std::size_t chunks = 0;
    std::size_t longest_chunk = 0;
};

KittyImage unpack_kitty(const std::string& out) {
    KittyImage image;
    std::string base64;
    for (std::size_t at = out.find("\x1b_G"); at != std::string::npos;
         at = out.find("\x1b_G", at + 1)) {
        const std::size_t semicolon = out.find(';', at);
        const std::size_t end = out.find("\x1b\\", semicolon);
        if (image.chunks++ == 0) {
            image.keys = out.substr(at + 3, semicolon - at - 3);
        }
        image.longest_chunk = std::max(image.longest_chunk, end - semicolon - 1);
        base64 += out.substr(semicolon + 1, end - semicolon - 1);
    }
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string compressed;
    unsigned bits = 0;
    int count = 0;
    for (char c : base64) {
        if (c == '=') {
            break;
        }
        bits = (bits << 6) | static_cast<unsigned>(digits.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            compressed += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    image.data.resize(std::size_t{frame_buffer_size} * 3 + 1);
    uLongf size = static_cast<uLongf>(image.data.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(image.data.data()), &size,
                         reinterpret_cast<const Bytef*>(compressed.data()),
                         static_cast<uLong>(compressed.size())),
              Z_OK);
    image.data.resize(size);
    return image;
}

TEST(KittyRenderer, SendsThePixelsThemselvesOverTheFittedCells) {
    KittyRenderer renderer;
    renderer.resize({.columns = 200, .rows = 60, .cell_width_px = 10, .cell_height_px = 20});
    auto picture = picture_with({{{0, 0}, red}, {{319, 199}, grey}});
    for (std::size_t i = 0; i < 20000; ++i) {
        picture->pixels[i * 3 % frame_buffer_size] = static_cast<std::uint8_t>(i % 23);
    }
    std::string out;
    renderer.draw(*picture, out);
    const KittyImage image = unpack_kitty(out);

    EXPECT_NE(image.keys.find("f=24,o=z,s=320,v=200"), std::string::npos) << image.keys;
    EXPECT_NE(image.keys.find("c=160,r=60"), std::string::npos) << image.keys;
    EXPECT_LE(image.longest_chunk, KittyRenderer::chunk_size);
    ASSERT_EQ(image.data.size(), std::size_t{frame_buffer_size} * 3);
    for (std::size_t pixel = 0; pixel < frame_buffer_size; ++pixel) {
        const std::size_t entry = std::size_t{picture->pixels[pixel]} * 3;
        for (std::size_t c = 0; c < 3; ++c) {
            ASSERT_EQ(static_cast<std::uint8_t>(image.data[pixel * 3 + c]),
                      widen_dac_level(picture->dac[entry + c]))
                << "pixel " << pixel;
        }
    }

    std::string again;
    renderer.draw(*picture, again);
    EXPECT_EQ(again, "") << "the same picture is not sent twice";
}

TEST(SixelRenderer, PlacesTheLargestFourByThreeImageCentredWithinWhatTheTerminalTakes) {
    struct Case {
        TerminalGeometry geometry;
        SixelLimits limits;
        SixelRenderer::Placement expected;
    };
    const std::vector<Case> cases = {
        // xterm's 6 x 13 cells at 160 x 50: 49 rows of 13 pixels, 637 down, 849 across.
        {{160, 50, 6, 13}, {}, {9, 0, 849, 636, 2}},
        {{160, 50, 6, 13}, {16, 800, 480, true}, {26, 6, 640, 480, 2}},
        {{160, 50, 6, 13}, {16, 600, 480, true}, {30, 7, 600, 450, 1}},  // a smaller largest image
        // 80 x 24, the first size of xterm -ti vt340, konsole and foot: 91 % of the 416 x 312
        // that all 24 rows would give, the last row kept free.
        {{80, 24, 6, 13}, {}, {6, 0, 398, 298, 1}},
        {{80, 24, 9, 19}, {}, {7, 0, 582, 436, 1}},
        {{20, 10, 10, 20}, {}, {0, 0, 200, 150, 0}},  // too small: shrunk, still 4:3
    };
    for (const Case& c : cases) {
        SixelRenderer renderer(c.limits);
        renderer.resize(c.geometry);
        EXPECT_EQ(renderer.placement(), c.expected)
            << c.geometry.columns << " x " << c.geometry.rows;
    }
}

// Every screen pixel of the image shows its picture pixel's DAC colour (as near as a percentage
// says it), the picture pixel under its centre (the recorder's sharp, columns and rows alike); a
// second picture paints only what changed and leaves the screen as a fresh drawing of it would; a
// terminal of 16 colour registers gets as many images as that takes.
TEST(SixelRenderer, PaintsTheDacColoursExactlyAndThenOnlyWhatChanged) {
    const TerminalGeometry geometry{
        .columns = 160, .rows = 50, .cell_width_px = 6, .cell_height_px = 13};
    auto first = picture_with({{{10, 6}, grey}});
    std::fill_n(first->pixels.begin() + 90 * screen_width, 9 * screen_width, red);
    for (std::uint8_t index = 16; index < 56; ++index) {  // 40 more colours, all distinct
        first->dac[index * 3 + 2] = static_cast<std::uint8_t>(index);
        first->pixels[static_cast<std::size_t>(150 * screen_width + index * 3)] = index;
    }
    auto second = std::make_unique<StoredPicture>(*first);
    second->pixels[6 * screen_width + 10] = 0;
    second->pixels[120 * screen_width + 200] = grey;
    second->dac[red * 3] = 20;
    second->dac_version = 1;

    const auto expect_shows = [](const test_support::PixelScreen& screen,
                                 const StoredPicture& picture, const SixelRenderer::Placement& at) {
        int wrong = 0;
        for (int y = 0; y < screen.height; ++y) {
            for (int x = 0; x < screen.width; ++x) {
                const int ix = x - at.column * screen.cell_width;
                const int iy = y - at.row * screen.cell_height;
                std::uint32_t expected = test_support::PixelScreen::unset;
                if (ix >= 0 && ix < at.width_px && iy >= 0 && iy < at.height_px) {
                    const unsigned row = nearest_source(static_cast<unsigned>(iy), screen_height,
                                                        static_cast<unsigned>(at.height_px));
                    const unsigned column = nearest_source(static_cast<unsigned>(ix), screen_width,
                                                           static_cast<unsigned>(at.width_px));
                    const std::size_t entry =
                        picture.pixels[row * screen_width + column] * std::size_t{3};
                    expected = 0;
                    for (std::size_t c = 0; c < 3; ++c) {
                        const int percent =
                            SixelRenderer::percent(widen_dac_level(picture.dac[entry + c]));
                        expected = expected << 8 |
                                   static_cast<std::uint32_t>(test_support::from_percent(percent));
                    }
                }
                wrong += screen.at(x, y) != expected;
            }
        }
        EXPECT_EQ(wrong, 0);
    };

    for (const int registers : {0, 16}) {
        SixelRenderer renderer({.colour_registers = registers, .keeps_pixels_below = true});
        renderer.resize(geometry);
        test_support::PixelScreen screen(160, 50, 6, 13);
        std::string out;
        renderer.draw(*first, out);
        screen.feed(out);
        expect_shows(screen, *first, renderer.placement());
        const std::size_t whole = out.size();
        EXPECT_LE(screen.most_colours, registers == 0 ? 255u : 15u) << "register 0 left alone";
        EXPECT_EQ(screen.images, registers == 0 ? 1u : 3u) << "43 colours";

        out.clear();
        renderer.draw(*second, out);
        screen.feed(out);
        expect_shows(screen, *second, renderer.placement());
        EXPECT_LT(out.size(), whole / 4) << "the band's red, two stars' pixels";

        out.clear();
        renderer.draw(*second, out);
        EXPECT_EQ(out, "") << "an unchanged picture sends nothing";
    }
    // Where the terminal shows the background under unset pixels, each picture goes whole.
    SixelRenderer renderer;
    renderer.resize(geometry);
    test_support::PixelScreen screen(160, 50, 6, 13);
    std::string out;
    renderer.draw(*first, out);
    const std::size_t whole = out.size();
    out.clear();
    renderer.draw(*second, out);
    test_support::PixelScreen fresh(160, 50, 6, 13);
    fresh.feed(out);
    expect_shows(fresh, *second, renderer.placement());
    EXPECT_GT(out.size(), whole / 2);
    // The 64 levels of a DAC component stay 64 levels.
    std::vector<int> percents;
    for (std::uint8_t level = 0; level < 64; ++level) {
        percents.push_back(SixelRenderer::percent(widen_dac_level(level)));
    }
    EXPECT_EQ(std::unique(percents.begin(), percents.end()), percents.end());
}

}  // namespace
