// SPDX-License-Identifier: GPL-2.0-or-later
// The built-in message, and the proof that every character of it has a glyph.
#pragma once

#include <cstdint>

#include "intro/scroller/font.h"

// clang-format off
inline constexpr char scroll_message[] =
    "if u wanna experience some cewl boardz in the netherlands call "
    "pixel palace 020-6418273"
    "    "
    "night owl 010-4739152"
    "   or   "
    "zenith 030-2886417"
    "      "
    "cu around. . . . . ."
    "                            ";  // 28 spaces: a gap of 224 pixels before the next pass
// clang-format on

inline constexpr std::uint16_t scroll_message_length = sizeof(scroll_message) - 1;

namespace message_detail {

constexpr bool in_alphabet(char character) {
    for (std::uint16_t cell = 0; cell < glyph_count; ++cell) {
        if (glyph_alphabet[cell] == character) {
            return true;
        }
    }
    return false;
}

constexpr bool every_character_has_a_glyph(const char* text) {
    for (; *text != 0; ++text) {
        if (!in_alphabet(*text)) {
            return false;
        }
    }
    return true;
}

}  // namespace message_detail

// The glyph search in scroll_step has no bound: a character outside the alphabet would run it
// off the end, and an empty message would never yield a character. Both are refused here.
static_assert(message_detail::every_character_has_a_glyph(scroll_message),
              "every message character must be in the glyph alphabet");
static_assert(scroll_message_length > 0, "the message needs at least one character");
static_assert(scroll_message_length == 192, "one pass of the message is 768 frames");
