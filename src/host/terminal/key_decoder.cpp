// SPDX-License-Identifier: GPL-2.0-or-later
// The escape-sequence recogniser and the byte-to-key table of a US keyboard.
#include "host/terminal/key_decoder.h"

#include <array>
#include <string_view>

#include "platform/platform.h"

namespace {

constexpr std::uint8_t escape_byte = 0x1B;
constexpr std::uint8_t alt_make = 0x38;
constexpr std::uint8_t extended_prefix = 0xE0;  // the second half of the keyboard's keys

// The row of a US keyboard each printable byte is typed on, unshifted and shifted.
struct KeyRow {
    std::uint8_t first_make;
    std::string_view plain;
    std::string_view shifted;
};
constexpr std::array<KeyRow, 4> key_rows{{
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2C, "zxcvbnm,./", "ZXCVBNM<>?"},
}};

// The function and editing keys behind "ESC [ n ~".
std::vector<std::uint8_t> tilde_key(int number) {
    switch (number) {
        case 1:
        case 7:
            return {extended_prefix, 0x47};  // Home
        case 2:
            return {extended_prefix, 0x52};  // Insert
        case 3:
            return {extended_prefix, 0x53};  // Delete
        case 4:
        case 8:
            return {extended_prefix, 0x4F};  // End
        case 5:
            return {extended_prefix, 0x49};  // Page Up
        case 6:
            return {extended_prefix, 0x51};  // Page Down
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return {static_cast<std::uint8_t>(0x3B + number - 11)};  // F1..F5
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return {static_cast<std::uint8_t>(0x40 + number - 17)};  // F6..F10
        case 23:
            return {0x57};  // F11
        case 24:
            return {0x58};  // F12
        default:
            return {};
    }
}

// The keys whose sequence ends in a letter, the same after "ESC [" and "ESC O".
std::vector<std::uint8_t> letter_key(std::uint8_t final_byte) {
    switch (final_byte) {
        case 'A':
            return {extended_prefix, 0x48};  // Up
        case 'B':
            return {extended_prefix, 0x50};  // Down
        case 'C':
            return {extended_prefix, 0x4D};  // Right
        case 'D':
            return {extended_prefix, 0x4B};  // Left
        case 'H':
            return {extended_prefix, 0x47};  // Home
        case 'F':
            return {extended_prefix, 0x4F};  // End
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return {static_cast<std::uint8_t>(0x3B + final_byte - 'P')};  // F1..F4
        default:
            return {};
    }
}

// The first number of a CSI's parameters ("5" of "5;3~").
int first_parameter(const std::vector<std::uint8_t>& parameters) {
    int value = 0;
    for (std::uint8_t byte : parameters) {
        if (byte < '0' || byte > '9') {
            break;
        }
        value = value * 10 + (byte - '0');
        if (value > 1000) {
            return 0;
        }
    }
    return value;
}

}  // namespace

std::uint8_t make_code_of_byte(std::uint8_t byte) {
    switch (byte) {
        case ' ':
            return 0x39;
        case '\r':
        case '\n':
            return 0x1C;  // Enter
        case '\t':
            return 0x0F;
        case 0x7F:
        case 0x08:
            return 0x0E;  // Backspace
        case '\\':
        case '|':
            return 0x2B;
        default:
            break;
    }
    if (byte >= 0x01 && byte <= 0x1A) {
        byte = static_cast<std::uint8_t>('a' + byte - 1);  // Ctrl+letter: the letter's key
    }
    for (const KeyRow& row : key_rows) {
        for (const std::string_view keys : {row.plain, row.shifted}) {
            const std::size_t at = keys.find(static_cast<char>(byte));
            if (at != std::string_view::npos) {
                return static_cast<std::uint8_t>(row.first_make + at);
            }
        }
    }
    return 0;
}

std::vector<std::uint8_t> KeyDecoder::feed(std::uint8_t byte) {
    switch (state_) {
        case State::ground:
            break;
        case State::escape:
            if (byte == '[') {
                state_ = State::csi;
                parameters_.clear();
                too_long_ = false;
                return {};
            }
            if (byte == 'O') {
                state_ = State::ss3;
                return {};
            }
            state_ = State::ground;
            if (byte == escape_byte) {
                // Esc typed twice: the first was the key, the second may begin a sequence.
                state_ = State::escape;
                return {scan_code_escape};
            }
            if (const std::uint8_t make = make_code_of_byte(byte); make != 0) {
                return {alt_make, make};  // the Meta prefix some terminals send for Alt
            }
            return {};
        case State::csi:
            if (byte >= 0x20 && byte <= 0x3F) {
                // No key's sequence is this long; a stream of parameters is kept no further.
                if (parameters_.size() < max_parameter_bytes) {
                    parameters_.push_back(byte);
                } else {
                    too_long_ = true;
                }
                return {};
            }
            state_ = State::ground;
            if (too_long_) {
                return {};
            }
            if (byte >= 0x40 && byte <= 0x7E) {
                return byte == '~' ? tilde_key(first_parameter(parameters_)) : letter_key(byte);
            }
            if (byte == escape_byte) {
                state_ = State::escape;
            }
            return {};  // a broken sequence is dropped
        case State::ss3:
            state_ = State::ground;
            return letter_key(byte);
    }
    if (byte == escape_byte) {
        state_ = State::escape;
        return {};
    }
    if (const std::uint8_t make = make_code_of_byte(byte); make != 0) {
        return {make};
    }
    return {};
}

std::vector<std::uint8_t> KeyDecoder::pause() {
    if (state_ == State::escape) {
        state_ = State::ground;
        return {scan_code_escape};
    }
    state_ = State::ground;  // a sequence cut short is dropped
    return {};
}
