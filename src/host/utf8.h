// SPDX-License-Identifier: GPL-2.0-or-later
// Reading UTF-8 one character at a time, strictly: what is not well-formed UTF-8 (an overlong
// form, a surrogate, a code point past U+10FFFF, a cut sequence) is no character at all.
#pragma once

#include <cstddef>
#include <string_view>

struct Utf8Character {
    char32_t code = 0;
    std::size_t length = 0;  // its bytes; 0 when the bytes at that place are not one
};

// The character that starts at `at` (which must be inside `text`).
inline Utf8Character decode_utf8(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t least = 0;  // the smallest code point of that length, so no overlong form passes
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        least = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        least = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        least = 0x10000;
    } else {
        return {};
    }
    if (at + length > text.size()) {
        return {};
    }
    char32_t code = lead & (0x7fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xc0) != 0x80) {
            return {};
        }
        code = (code << 6) | (next & 0x3fu);
    }
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
        return {};
    }
    return {code, length};
}
