// Drawing pictures as terminal output: what reaches the screen, and how little is resent.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/terminal/fit.h"
#include "host/terminal/kitty_renderer.h"
#include "host/terminal/sixel_renderer.h"
#include "host/terminal/symbols_renderer.h"
#include "platform/emulated/dac_colours.h"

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

// A screen that understands exactly the sequences the symbols renderer writes.
struct Screen {
    struct Cell {
        std::string glyph = " ";
        int foreground = -1;
        int background = -1;
        bool operator==(const Cell&) const = default;
    };
    int columns;
    int rows;
    std::vector<Cell> cells;
    int row = 0;
    int column = 0;
    int foreground = -1;
    int background = -1;

    Screen(int c, int r) : columns(c), rows(r), cells(static_cast<std::size_t>(c * r)) {}

    Cell& at(int x, int y) { return cells[static_cast<std::size_t>(y * columns + x)]; }

    static std::vector<int> numbers(const std::string& text) {
        std::vector<int> values{0};
        for (char c : text) {
            if (c == ';') {
                values.push_back(0);
            } else {
                values.back() = values.back() * 10 + (c - '0');
            }
        }
        return values;
    }

    void apply_sgr(const std::vector<int>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (values[i] == 0) {
                foreground = background = -1;
            } else if ((values[i] == 38 || values[i] == 48) && values[i + 1] == 2) {
                const int colour = values[i + 2] << 16 | values[i + 3] << 8 | values[i + 4];
                (values[i] == 38 ? foreground : background) = colour;
                i += 4;
            } else if ((values[i] == 38 || values[i] == 48) && values[i + 1] == 5) {
                (values[i] == 38 ? foreground : background) = values[i + 2];
                i += 2;
            } else {
                ADD_FAILURE() << "unexpected SGR " << values[i];
            }
        }
    }

    void feed(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            if (bytes[i] == '\x1b') {
                ASSERT_EQ(bytes[i + 1], '[');
                std::size_t end = i + 2;
                while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) {
                    ++end;
                }
                const std::string parameters = bytes.substr(i + 2, end - i - 2);
                const char final_byte = bytes[end];
                if (final_byte == 'H') {
                    const std::vector<int> at = numbers(parameters);
                    row = at[0] - 1;
                    column = at[1] - 1;
                } else if (final_byte == 'J') {
                    cells.assign(cells.size(), Cell{});
                } else if (final_byte == 'm') {
                    apply_sgr(numbers(parameters));
                } else {
                    EXPECT_TRUE(parameters == "?2026") << parameters << final_byte;
                }
                i = end + 1;
                continue;
            }
            const std::size_t length = bytes[i] == ' ' ? 1 : 3;
            ASSERT_LT(column, columns) << "written past the last column";
            at(column, row) = {bytes.substr(i, length), length == 1 ? -1 : foreground, background};
            ++column;
            i += length;
        }
    }
};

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

TEST(SymbolsRenderer, SendsOnlyChangedCellsAndEndsUpAsAFreshDrawing) {
    const TerminalGeometry geometry{.columns = 82, .rows = 25};  // 67 x 25 cells, offset 7
    SymbolsRenderer renderer(ColourDepth::truecolor);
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

    SymbolsRenderer fresh(ColourDepth::truecolor);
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

    SymbolsRenderer renderer(ColourDepth::indexed_256);
    renderer.resize({.columns = 82, .rows = 25});
    Screen screen(82, 25);
    std::string out;
    renderer.draw(*picture_with({{{102, 95}, red}}), out);
    screen.feed(out);
    EXPECT_EQ(screen.at(7 + 102 * 67 / 320, 11).background, 160);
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

TEST(SixelRenderer, EnlargesPixelByPixelAndWritesOneSixelImage) {
    EXPECT_EQ(nearest_sources(6, 3), (std::vector<int>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(nearest_sources(5, 2), (std::vector<int>{0, 0, 1, 1, 1}));

    SixelRenderer renderer;
    renderer.resize({.columns = 100, .rows = 26, .cell_width_px = 8, .cell_height_px = 16});
    auto band = picture_with({});
    std::fill_n(band->pixels.begin() + 90 * screen_width, 9 * screen_width, red);
    std::string out;
    renderer.draw(*band, out);
    const std::size_t start = out.find("\x1bP");
    ASSERT_NE(start, std::string::npos);
    EXPECT_NE(out.find('q', start), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 2), "\x1b\\");
    EXPECT_NE(out.find(";2;82;0;0"), std::string::npos) << "the red, in sixel percent";
}

}  // namespace
