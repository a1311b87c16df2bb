// SPDX-License-Identifier: GPL-2.0-or-later
// Walking EBML: each element is an ID (a variable-length integer whose marker bit is kept), a
// data size (a variable-length integer without it; all ones means unknown) and the data.
#include "host/recorder/video/display_size.h"

#include <cstddef>
#include <optional>

namespace {

constexpr std::uint32_t id_segment = 0x18538067;
constexpr std::uint32_t id_tracks = 0x1654AE6B;
constexpr std::uint32_t id_track_entry = 0xAE;
constexpr std::uint32_t id_video = 0xE0;
constexpr std::uint32_t id_display_width = 0x54B0;
constexpr std::uint32_t id_display_height = 0x54BA;
constexpr std::uint32_t id_crc32 = 0xBF;

struct Element {
    std::uint32_t id = 0;
    std::size_t data = 0;  // where its data begins
    std::size_t end = 0;   // where it ends, at most the end of its parent
};

// The variable-length integer at `at`: its value and length, the marker bit kept or not.
std::optional<std::pair<std::uint64_t, std::size_t>> read_number(
    std::span<const std::uint8_t> bytes, std::size_t at, bool keep_marker) {
    if (at >= bytes.size() || bytes[at] == 0) {
        return std::nullopt;
    }
    std::size_t length = 1;
    while ((bytes[at] & (0x80u >> (length - 1))) == 0) {
        ++length;
    }
    if (at + length > bytes.size()) {
        return std::nullopt;
    }
    std::uint64_t value = keep_marker ? bytes[at] : bytes[at] & (0xFFu >> length);
    bool all_ones = value == (0xFFu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        value = value << 8 | bytes[at + i];
        all_ones = all_ones && bytes[at + i] == 0xFF;
    }
    if (!keep_marker && all_ones) {
        value = UINT64_MAX;  // unknown: up to the end of the parent
    }
    return std::pair{value, length};
}

std::optional<Element> read_element(std::span<const std::uint8_t> bytes, std::size_t at,
                                    std::size_t parent_end) {
    const auto id = read_number(bytes, at, true);
    if (!id || id->second > 4) {
        return std::nullopt;
    }
    const auto size = read_number(bytes, at + id->second, false);
    if (!size) {
        return std::nullopt;
    }
    Element element;
    element.id = static_cast<std::uint32_t>(id->first);
    element.data = at + id->second + size->second;
    if (element.data > parent_end) {
        return std::nullopt;
    }
    element.end = size->first >= parent_end - element.data
                      ? parent_end
                      : element.data + static_cast<std::size_t>(size->first);
    return element;
}

// The first child of [from, end) with `id`.
std::optional<Element> find_child(std::span<const std::uint8_t> bytes, std::size_t from,
                                  std::size_t end, std::uint32_t id) {
    while (from < end) {
        const auto element = read_element(bytes, from, end);
        if (!element) {
            return std::nullopt;
        }
        if (element->id == id) {
            return element;
        }
        from = element->end;
    }
    return std::nullopt;
}

bool write_unsigned(std::span<std::uint8_t> bytes, const Element& element, std::uint64_t value) {
    const std::size_t length = element.end - element.data;
    if (length == 0 || length > 8 || (length < 8 && value >> (8 * length) != 0)) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        bytes[element.data + i] = static_cast<std::uint8_t>(value >> (8 * (length - 1 - i)));
    }
    return true;
}

// The CRC-32 of ISO 3309 (zlib's), which a master element may hold of the rest of its data.
std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// A CRC-32 element first in `master` is brought up to date with the rest of its data; false
// when the master does not lie whole in `bytes`.
bool update_crc(std::span<std::uint8_t> bytes, const Element& master, bool whole) {
    const auto crc = read_element(bytes, master.data, master.end);
    if (!crc || crc->id != id_crc32) {
        return true;
    }
    if (!whole || crc->end - crc->data != 4) {
        return false;
    }
    const std::uint32_t value = crc32_of(bytes.subspan(crc->end, master.end - crc->end));
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[crc->data + i] = static_cast<std::uint8_t>(value >> (8 * i));  // little-endian
    }
    return true;
}

}  // namespace

bool set_display_size(std::span<std::uint8_t> head, std::uint64_t width, std::uint64_t height) {
    const std::optional<Element> segment = find_child(head, 0, head.size(), id_segment);
    const std::optional<Element> tracks =
        segment ? find_child(head, segment->data, segment->end, id_tracks) : std::nullopt;
    const std::optional<Element> track =
        tracks ? find_child(head, tracks->data, tracks->end, id_track_entry) : std::nullopt;
    const std::optional<Element> video =
        track ? find_child(head, track->data, track->end, id_video) : std::nullopt;
    if (!video) {
        return false;
    }
    const auto display_width = find_child(head, video->data, video->end, id_display_width);
    const auto display_height = find_child(head, video->data, video->end, id_display_height);
    // The sizes given are exact only when the whole Tracks element was read.
    const bool whole = tracks->end < head.size();
    return display_width && display_height && write_unsigned(head, *display_width, width) &&
           write_unsigned(head, *display_height, height) && update_crc(head, *tracks, whole);
}
