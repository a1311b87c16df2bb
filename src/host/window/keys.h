// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop's keys as the PC keyboard sends them: set-1 scan codes, make on press, make + 128
// on release, with the E0 prefix for the keys the AT keyboard added.
#pragma once

#include <SDL.h>

#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

struct PcKey {
    std::uint8_t make = 0;
    bool extended = false;  // sent after an E0 byte
};

// The PC key at the same place as the desktop's key, if the PC keyboard has one.
std::optional<PcKey> pc_key(SDL_Scancode scancode);

// Appends what the keyboard sends for one press (or typematic repeat) or release of `key`.
void append_scan_codes(PcKey key, bool pressed, std::vector<std::uint8_t>& out);

// Sorts key events into the window's own commands and bytes for the keyboard latch. Alt+Enter
// and F11 (fullscreen), Ctrl+F5 and PrintScreen (screenshot), F6 (the look), F7 (motion) and Pause
// belong to the window: neither their press nor their release reaches the latch.
class KeyRouter {
  public:
    enum class Command { none, toggle_fullscreen, screenshot, switch_look, switch_motion, pause };

    Command route(SDL_Scancode scancode, SDL_Keymod modifiers, bool pressed, bool repeat,
                  std::vector<std::uint8_t>& out);

  private:
    std::bitset<SDL_NUM_SCANCODES> held_by_window_;
};
