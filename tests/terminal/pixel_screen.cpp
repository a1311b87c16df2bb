// SPDX-License-Identifier: GPL-2.0-or-later
// Decoding sixel images onto a screen of pixels.
#include "terminal/pixel_screen.h"

#include <gtest/gtest.h>

#include <map>

namespace test_support {

namespace {

std::vector<int> numbers(const std::string& text) {
    std::vector<int> values{0};
    for (const char c : text) {
        if (c == ';') {
            values.push_back(0);
        } else if (c >= '0' && c <= '9') {
            values.back() = values.back() * 10 + (c - '0');
        }
    }
    return values;
}

}  // namespace

int from_percent(int percent) {
    return (percent * 255 + 50) / 100;
}

void PixelScreen::feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        ASSERT_EQ(bytes[i], '\x1b') << "text outside an escape sequence at " << i;
        if (bytes[i + 1] == 'P') {
            i = sixel_image(bytes, i + 2);
            continue;
        }
        ASSERT_EQ(bytes[i + 1], '[');
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) {
            ++end;
        }
        const std::string parameters = bytes.substr(i + 2, end - i - 2);
        if (bytes[end] == 'H') {
            const std::vector<int> to = numbers(parameters);
            row = to[0] - 1;
            column = to[1] - 1;
        } else if (bytes[end] == 'J') {
            pixels.assign(pixels.size(), unset);
        } else {
            EXPECT_EQ(bytes[end], 'm') << parameters;
        }
        i = end + 1;
    }
}

std::size_t PixelScreen::sixel_image(const std::string& bytes, std::size_t at) {
    ++images;
    const std::size_t q = bytes.find('q', at);
    EXPECT_EQ(bytes.substr(at, q - at), "0;1;0") << "transparent, where the image sets nothing";
    const std::size_t end = bytes.find("\x1b\\", q);
    EXPECT_NE(end, std::string::npos);
    std::map<int, std::uint32_t> registers;
    std::uint32_t colour = 0;
    int x = column * cell_width;
    const int left = x;
    int y = row * cell_height;
    for (std::size_t i = q + 1; i < end;) {
        const char c = bytes[i];
        const auto number_end = [&](std::size_t from) {
            std::size_t to = from;
            while (to < end && ((bytes[to] >= '0' && bytes[to] <= '9') || bytes[to] == ';')) {
                ++to;
            }
            return to;
        };
        if (c == '"') {  // raster attributes: 1:1 pixels
            const std::size_t to = number_end(i + 1);
            const std::vector<int> values = numbers(bytes.substr(i + 1, to - i - 1));
            EXPECT_EQ(values.size(), 4u);
            EXPECT_EQ(values[0], 1);
            EXPECT_EQ(values[1], 1);
            i = to;
        } else if (c == '#') {
            const std::size_t to = number_end(i + 1);
            const std::vector<int> values = numbers(bytes.substr(i + 1, to - i - 1));
            if (values.size() == 5) {
                EXPECT_NE(values[0], 0) << "register 0, which some terminals take for none";
                EXPECT_EQ(values[1], 2) << "an RGB colour";
                registers[values[0]] = static_cast<std::uint32_t>(from_percent(values[2]) << 16 |
                                                                  from_percent(values[3]) << 8 |
                                                                  from_percent(values[4]));
                most_colours = std::max(most_colours, registers.size());
            } else {
                EXPECT_EQ(registers.count(values[0]), 1u) << "a colour used before it is defined";
                colour = registers[values[0]];
            }
            i = to;
        } else if (c == '$') {
            x = left;
            ++i;
        } else if (c == '-') {
            x = left;
            y += 6;
            ++i;
        } else {
            int count = 1;
            if (c == '!') {
                const std::size_t to = number_end(i + 1);
                count = numbers(bytes.substr(i + 1, to - i - 1))[0];
                i = to;
            }
            const int sixel = bytes[i] - '?';
            EXPECT_TRUE(sixel >= 0 && sixel < 64) << "not a sixel: " << int(bytes[i]);
            for (int n = 0; n < count; ++n, ++x) {
                for (int bit = 0; bit < 6; ++bit) {
                    if ((sixel >> bit & 1) == 0) {
                        continue;
                    }
                    EXPECT_TRUE(x < width && y + bit < height) << "drawn off the screen";
                    if (x < width && y + bit < height) {
                        pixels[static_cast<std::size_t>((y + bit) * width + x)] = colour;
                    }
                }
            }
            ++i;
        }
    }
    return end + 2;
}

}  // namespace test_support
