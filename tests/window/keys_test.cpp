// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop's keys as PC scan codes, and the keys the window keeps for itself.
#include "host/window/keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds one key event to the router and returns just the bytes that event produced, since the
// output vector is new on each call. The router itself is the caller's and remembers earlier
// events, so the order of calls within a test matters. The command is handed back only when a
// pointer is given.
Bytes route(KeyRouter& router, SDL_Scancode scancode, bool pressed,
            SDL_Keymod modifiers = KMOD_NONE, bool repeat = false,
            KeyRouter::Command* command = nullptr) {
    Bytes out;
    const KeyRouter::Command result = router.route(scancode, modifiers, pressed, repeat, out);
    if (command != nullptr) {
        *command = result;
    }
    return out;
}

// A release is the make code with its top bit set: A gives 0x1E, then 0x1E + 0x80 = 0x9E. An E0
// byte stays as it is and comes before both, so right Ctrl gives E0 1D, then E0 9D.
TEST(Keys, PressAndReleaseGiveTheMakeCodeAndItsReleaseCode) {
    struct Case {
        SDL_Scancode scancode;
        Bytes press;
        Bytes release;
    };
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, {0x01}, {0x81}},
        {SDL_SCANCODE_1, {0x02}, {0x82}},
        {SDL_SCANCODE_0, {0x0B}, {0x8B}},
        {SDL_SCANCODE_Q, {0x10}, {0x90}},
        {SDL_SCANCODE_A, {0x1E}, {0x9E}},
        {SDL_SCANCODE_Z, {0x2C}, {0xAC}},
        {SDL_SCANCODE_M, {0x32}, {0xB2}},
        {SDL_SCANCODE_RETURN, {0x1C}, {0x9C}},
        {SDL_SCANCODE_SPACE, {0x39}, {0xB9}},
        {SDL_SCANCODE_GRAVE, {0x29}, {0xA9}},
        {SDL_SCANCODE_BACKSLASH, {0x2B}, {0xAB}},
        {SDL_SCANCODE_NONUSBACKSLASH, {0x56}, {0xD6}},
        {SDL_SCANCODE_F1, {0x3B}, {0xBB}},
        {SDL_SCANCODE_F10, {0x44}, {0xC4}},
        {SDL_SCANCODE_F12, {0x58}, {0xD8}},
        {SDL_SCANCODE_LSHIFT, {0x2A}, {0xAA}},
        {SDL_SCANCODE_RSHIFT, {0x36}, {0xB6}},
        {SDL_SCANCODE_LALT, {0x38}, {0xB8}},
        {SDL_SCANCODE_KP_7, {0x47}, {0xC7}},
        // The keys the AT keyboard added come after an E0 byte.
        {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}},
        {SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
        {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
        {SDL_SCANCODE_DELETE, {0xE0, 0x53}, {0xE0, 0xD3}},
    };
    // One router serves all the cases, which works because each press is followed by its release
    // before the next key.
    KeyRouter router;
    for (const Case& c : cases) {
        EXPECT_EQ(route(router, c.scancode, true), c.press) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(route(router, c.scancode, false), c.release) << SDL_GetScancodeName(c.scancode);
    }
}

TEST(Keys, EveryLetterAndDigitHasItsOwnCode) {
    // Make codes must stay below 128, as the top bit marks a release; the vector's index is not
    // checked.
    std::vector<bool> used(128, false);
    // SDL numbers A to Z, then 1 to 9, then 0 without a gap, so this range is exactly 36 keys.
    for (int scancode = SDL_SCANCODE_A; scancode <= SDL_SCANCODE_0; ++scancode) {
        const auto key = pc_key(static_cast<SDL_Scancode>(scancode));
        // Stops the test here, because the lines below dereference the key.
        ASSERT_TRUE(key) << scancode;
        EXPECT_FALSE(key->extended);
        EXPECT_FALSE(used[key->make]) << "code " << int{key->make} << " given twice";
        used[key->make] = true;
    }
}

TEST(Keys, HeldKeyRepeatsItsMakeCodeAndUnknownKeysSendNothing) {
    KeyRouter router;
    // The repeat flag is set though this router saw no first press, and the make code is still
    // sent.
    EXPECT_EQ(route(router, SDL_SCANCODE_ESCAPE, true, KMOD_NONE, true), Bytes{0x01});
    EXPECT_EQ(route(router, SDL_SCANCODE_MUTE, true), Bytes{});
    EXPECT_EQ(route(router, SDL_SCANCODE_MUTE, false), Bytes{});
}

TEST(Keys, AltEnterAndF11BelongToTheWindow) {
    KeyRouter router;
    KeyRouter::Command command{};
    // Alt on its own goes to the PC, so its release further down must too, or the PC would think
    // Alt is still held.
    EXPECT_EQ(route(router, SDL_SCANCODE_LALT, true), Bytes{0x38});
    EXPECT_EQ(route(router, SDL_SCANCODE_RETURN, true, KMOD_LALT, false, &command), Bytes{});
    EXPECT_EQ(command, KeyRouter::Command::toggle_fullscreen);
    // A repeat gives no command, yet its bytes are still withheld from the PC.
    EXPECT_EQ(route(router, SDL_SCANCODE_RETURN, true, KMOD_LALT, true, &command), Bytes{});
    EXPECT_EQ(command, KeyRouter::Command::none) << "a held key toggles once";
    // Alt let go before Enter: Enter's release is still the window's.
    EXPECT_EQ(route(router, SDL_SCANCODE_LALT, false), Bytes{0xB8});
    // The modifiers no longer name Alt, so the router can only know this release by remembering
    // that it kept the press. Sending 0x9C here would give the PC a release without a press.
    EXPECT_EQ(route(router, SDL_SCANCODE_RETURN, false, KMOD_NONE, false, &command), Bytes{});
    EXPECT_EQ(command, KeyRouter::Command::none);
    // Enter alone is a key of the PC again.
    EXPECT_EQ(route(router, SDL_SCANCODE_RETURN, true), Bytes{0x1C});
    // The release above ended the window's hold on Enter, so this one goes through.
    EXPECT_EQ(route(router, SDL_SCANCODE_RETURN, false), Bytes{0x9C});

    EXPECT_EQ(route(router, SDL_SCANCODE_F11, true, KMOD_NONE, false, &command), Bytes{});
    EXPECT_EQ(command, KeyRouter::Command::toggle_fullscreen);
    EXPECT_EQ(route(router, SDL_SCANCODE_F11, false), Bytes{});
    EXPECT_EQ(route(router, SDL_SCANCODE_F11, false), Bytes{}) << "a release never pressed here";
}

TEST(Keys, ScreenshotLookAndPauseKeysBelongToTheWindow) {
    struct Case {
        SDL_Scancode scancode;
        SDL_Keymod modifiers;
        KeyRouter::Command command;
    };
    // F5 needs a Ctrl key, left or right, while F6 is taken with or without Shift.
    const Case cases[] = {
        {SDL_SCANCODE_F5, KMOD_LCTRL, KeyRouter::Command::screenshot},
        {SDL_SCANCODE_F5, KMOD_RCTRL, KeyRouter::Command::screenshot},
        {SDL_SCANCODE_PRINTSCREEN, KMOD_NONE, KeyRouter::Command::screenshot},
        {SDL_SCANCODE_F6, KMOD_NONE, KeyRouter::Command::switch_look},
        {SDL_SCANCODE_F6, KMOD_LSHIFT, KeyRouter::Command::switch_look},
        {SDL_SCANCODE_F7, KMOD_NONE, KeyRouter::Command::switch_motion},
        {SDL_SCANCODE_PAUSE, KMOD_NONE, KeyRouter::Command::pause},
    };
    KeyRouter router;
    for (const Case& c : cases) {
        KeyRouter::Command command{};
        EXPECT_EQ(route(router, c.scancode, true, c.modifiers, false, &command), Bytes{});
        EXPECT_EQ(command, c.command) << SDL_GetScancodeName(c.scancode);
        // Ctrl is still down during the repeat, and drops out only for the release that follows.
        EXPECT_EQ(route(router, c.scancode, true, c.modifiers, true, &command), Bytes{});
        EXPECT_EQ(command, KeyRouter::Command::none) << "a held key acts once";
        // Released after Ctrl was: still the window's.
        EXPECT_EQ(route(router, c.scancode, false), Bytes{}) << SDL_GetScancodeName(c.scancode);
    }
    // F5 alone is the PC's.
    EXPECT_EQ(route(router, SDL_SCANCODE_F5, true), Bytes{0x3F});
    // The same router kept F5 twice in the table, so 0xBF (0x3F + 0x80) also shows that no earlier
    // hold is left over.
    EXPECT_EQ(route(router, SDL_SCANCODE_F5, false), Bytes{0xBF});
    // F6 and F7 never are, not even a release whose press the window did not see.
    EXPECT_EQ(route(router, SDL_SCANCODE_F6, false), Bytes{});
    EXPECT_EQ(route(router, SDL_SCANCODE_F7, false), Bytes{});
}

}  // namespace
