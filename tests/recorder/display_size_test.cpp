// SPDX-License-Identifier: GPL-2.0-or-later
// The display size set in a Matroska track: the values in place, the Tracks element's CRC-32
// brought up to date, and nothing written where the elements are missing or too small.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/recorder/video/display_size.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// An element with a one-byte size.
Bytes element(Bytes id, const Bytes& data) {
    id.push_back(static_cast<std::uint8_t>(0x80 | data.size()));
    id.insert(id.end(), data.begin(), data.end());
    return id;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

const Bytes unknown_size = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The start of a file as FFmpeg writes it: the EBML header, a segment of unknown size with a
// Void, the Tracks (with a CRC-32 when asked) and the start of a cluster.
Bytes file_start(const Bytes& video, bool crc) {
    const Bytes track = element({0xAE}, join({element({0xD7}, {1}), element({0xE0}, video)}));
    const Bytes tracks = element({0x16, 0x54, 0xAE, 0x6B},
                                 crc ? join({element({0xBF}, {0, 0, 0, 0}), track}) : track);
    return join({element({0x1A, 0x45, 0xDF, 0xA3}, element({0x42, 0x86}, {1})),
                 {0x18, 0x53, 0x80, 0x67},
                 unknown_size,
                 element({0xEC}, {0, 0}),
                 tracks,
                 {0x1F, 0x43, 0xB6, 0x75},
                 unknown_size,
                 {0xE7, 0x81, 0x00}});
}

const Bytes shape_533_by_400 =
    join({element({0xB0}, {0x02, 0x80}), element({0xBA}, {0x01, 0x90}),
          element({0x54, 0xB0}, {0x02, 0x15}), element({0x54, 0xBA}, {0x01, 0x90})});

TEST(DisplaySize, SetsWidthAndHeightInPlaceAndKeepsTheCrcTrue) {
    for (const bool crc : {false, true}) {
        SCOPED_TRACE(crc ? "with a CRC-32" : "without a CRC-32");
        Bytes file = file_start(shape_533_by_400, crc);
        Bytes want = file_start(
            join({element({0xB0}, {0x02, 0x80}), element({0xBA}, {0x01, 0x90}),
                  element({0x54, 0xB0}, {0x02, 0x80}), element({0x54, 0xBA}, {0x01, 0xE0})}),
            crc);
        if (crc) {
            // The CRC of the Tracks' data after the CRC element, least significant byte first.
            const Bytes tracks_id = {0x16, 0x54, 0xAE, 0x6B};
            const auto tracks = static_cast<std::size_t>(
                std::search(want.begin(), want.end(), tracks_id.begin(), tracks_id.end()) -
                want.begin());
            const std::size_t data = tracks + 5 + 6;
            const std::size_t end = tracks + 5 + want[tracks + 4] - 0x80;
            const uLong value = crc32(0, want.data() + data, static_cast<uInt>(end - data));
            for (int i = 0; i < 4; ++i) {
                want[tracks + 5 + 2 + static_cast<std::size_t>(i)] =
                    static_cast<std::uint8_t>(value >> (8 * i));
            }
        }
        ASSERT_TRUE(set_display_size(file, 640, 480));
        EXPECT_EQ(file, want);
    }
}

TEST(DisplaySize, RefusesWhereTheElementsAreMissingOrTooSmall) {
    const Bytes without_display =
        join({element({0xB0}, {0x02, 0x80}), element({0xBA}, {0x01, 0x90})});
    const Bytes one_byte_height =
        join({element({0x54, 0xB0}, {0x02, 0x15}), element({0x54, 0xBA}, {0xC8})});
    for (const Bytes& video : {without_display, one_byte_height}) {
        Bytes file = file_start(video, false);
        const Bytes before = file;
        EXPECT_FALSE(set_display_size(file, 640, 480));
        EXPECT_EQ(file.size(), before.size());
    }
    Bytes small = file_start(one_byte_height, false);
    EXPECT_TRUE(set_display_size(small, 320, 240)) << "240 fits the one byte there";
    Bytes cut = file_start(shape_533_by_400, false);
    cut.resize(30);
    EXPECT_FALSE(set_display_size(cut, 640, 480));
}

}  // namespace
