// SPDX-License-Identifier: GPL-2.0-or-later
// The keys of one retrace as every presenter hands them to the keyboard.
#include "host/key_delivery.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

class RecordingKeyboard final : public Keyboard {
  public:
    void send(std::uint8_t scan_code) override { sent.push_back(scan_code); }
    std::vector<std::uint8_t> sent;
};

TEST(KeyDelivery, KeepsTheOrderTypedButPutsEscapeLast) {
    const std::array<std::uint8_t, frame_buffer_size> pixels{};
    const std::array<std::uint8_t, dac_components> dac{};
    struct Delivery {
        std::vector<std::uint8_t> typed;
        std::vector<std::uint8_t> delivered;
    };
    const std::vector<Delivery> cases = {
        {{}, {}},
        {{0x1E, 0x30}, {0x1E, 0x30}},
        {{0x01, 0x1E}, {0x1E, 0x01}},  // a key right after Esc cannot hide it
        {{0xE0, 0x48, 0x01, 0x01, 0x39}, {0xE0, 0x48, 0x39, 0x01}},
        {{0x01, 0x9E}, {0x9E, 0x01}},        // nor a release of another key
        {{0x01, 0x1E, 0x81}, {0x1E, 0x81}},  // a tap of Esc ends on its release
        {{0x81, 0x30, 0x01}, {0x30, 0x01}},
    };
    for (const Delivery& c : cases) {
        RecordingKeyboard keyboard;
        deliver_keys({1, pixels, dac, 1}, c.typed, std::nullopt, keyboard);
        EXPECT_EQ(keyboard.sent, c.delivered);
    }
}

// The frame limit's Esc comes after everything typed, a release of Esc included, so the frame
// it names always ends the loop; at any other picture it sends nothing.
TEST(KeyDelivery, TheLimitsEscapeFollowsTheKeysTypedAtItsPictureOnly) {
    const std::array<std::uint8_t, frame_buffer_size> pixels{};
    const std::array<std::uint8_t, dac_components> dac{};
    struct Case {
        std::uint64_t picture;
        std::optional<FrameLimit> limit;
        std::vector<std::uint8_t> typed;
        std::vector<std::uint8_t> sent;
    };
    const std::vector<Case> cases = {
        {7, FrameLimit(7), {}, {0x01}},
        {7, FrameLimit(7), {0x81, 0x1E}, {0x1E, 0x81, 0x01}},
        {6, FrameLimit(7), {0x81, 0x1E}, {0x1E, 0x81}},
        {8, FrameLimit(7), {}, {}},
        {7, std::nullopt, {0x39}, {0x39}},
    };
    for (const Case& c : cases) {
        RecordingKeyboard keyboard;
        deliver_keys({c.picture, pixels, dac, 1}, c.typed, c.limit, keyboard);
        EXPECT_EQ(keyboard.sent, c.sent) << "picture " << c.picture;
    }
}

}  // namespace
