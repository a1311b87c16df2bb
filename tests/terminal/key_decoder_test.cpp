// SPDX-License-Identifier: GPL-2.0-or-later
// The escape-sequence recogniser: a lone Esc is the key, a sequence is some other key.
#include "host/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr char pause_mark = '\xFF';  // stands for lone_escape_ms without a byte

struct Case {
    const char* name;
    std::string typed;
    std::vector<std::uint8_t> scan_codes;
};

std::vector<std::uint8_t> decode(const std::string& typed) {
    KeyDecoder decoder;
    std::vector<std::uint8_t> codes;
    for (const char c : typed) {
        const std::vector<std::uint8_t> keys =
            c == pause_mark ? decoder.pause() : decoder.feed(static_cast<std::uint8_t>(c));
        codes.insert(codes.end(), keys.begin(), keys.end());
    }
    return codes;
}

TEST(KeyDecoder, TellsALoneEscapeFromSequences) {
    const std::string p(1, pause_mark);
    const std::vector<Case> cases = {
        {"lone Esc, then a pause", "\x1b" + p, {0x01}},
        {"Esc not yet followed by anything", "\x1b", {}},
        {"Esc typed twice", "\x1b\x1b" + p, {0x01, 0x01}},
        {"arrow up", "\x1b[A" + p, {0xE0, 0x48}},
        {"arrow left in application mode", "\x1bOD" + p, {0xE0, 0x4B}},
        {"Ctrl+Right with parameters", "\x1b[1;5C", {0xE0, 0x4D}},
        {"Page Down", "\x1b[6~", {0xE0, 0x51}},
        {"F1 from SS3, F5 and F12 from CSI", "\x1bOP\x1b[15~\x1b[24~", {0x3B, 0x3F, 0x58}},
        {"unknown CSI is dropped", "\x1b[?1;2c" + p, {}},
        {"Esc, then an arrow", "\x1b" + p + "\x1b[B", {0x01, 0xE0, 0x50}},
        {"Alt+x as a Meta prefix", "\x1bx", {0x38, 0x2D}},
        {"a cut-off sequence is dropped, the next key kept", "\x1b[1" + p + "q", {0x10}},
        {"Esc interrupting a sequence starts a new one", "\x1b[1\x1b" + p, {0x01}},
        {"letters, digits, space, Enter", "aZ1 \r", {0x1E, 0x2C, 0x02, 0x39, 0x1C}},
        {"shifted symbols share their key", "!?", {0x02, 0x35}},
        {"Backspace and Tab", "\x7f\t", {0x0E, 0x0F}},
        {"a byte no key makes", "\xC3\xA9", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.typed), c.scan_codes) << c.name;
    }
}

TEST(KeyDecoder, WaitsOnlyWhileAnEscapeIsOpen) {
    KeyDecoder decoder;
    EXPECT_FALSE(decoder.waiting());
    decoder.feed(0x1B);
    EXPECT_TRUE(decoder.waiting());
    decoder.feed('[');
    EXPECT_TRUE(decoder.waiting());
    decoder.feed('A');
    EXPECT_FALSE(decoder.waiting());
}

}  // namespace

TEST(KeyDecoder, KeepsNoMoreOfAnEndlessSequenceThanAKeyNeeds) {
    KeyDecoder decoder;
    decoder.feed(0x1b);
    decoder.feed('[');
    for (int i = 0; i < 1'000'000; ++i) {
        decoder.feed(i % 2 == 0 ? '1' : ';');
    }
    EXPECT_LE(decoder.parameters_held(), KeyDecoder::max_parameter_bytes);
    EXPECT_TRUE(decoder.feed('~').empty()) << "a sequence that long is no key";
    EXPECT_EQ(decoder.feed('\x1b'), std::vector<std::uint8_t>{});
    EXPECT_EQ(decoder.feed('['), std::vector<std::uint8_t>{});
    EXPECT_EQ(decoder.feed('6'), std::vector<std::uint8_t>{});
    EXPECT_EQ(decoder.feed('~'), (std::vector<std::uint8_t>{0xE0, 0x51})) << "the next key counts";
}
