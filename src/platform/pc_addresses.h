// SPDX-License-Identifier: GPL-2.0-or-later
// Where the PC answers the intro: the I/O ports of the VGA and of the keyboard controller, and
// the segment of video memory. The emulated PC, the DOS programs and the 8086 program (through
// make_tables) all take them from here.
#pragma once

#include <cstdint>

// The DAC: the entry to read from (3C7h) or write to (3C8h), then its components through the
// data port (3C9h), R, G, B and on through the following entries.
inline constexpr std::uint16_t port_dac_read_index = 0x3C7;
inline constexpr std::uint16_t port_dac_write_index = 0x3C8;
inline constexpr std::uint16_t port_dac_data = 0x3C9;

// Input status register 1 (colour modes): bit 3 is set while the vertical retrace is on.
inline constexpr std::uint16_t port_input_status = 0x3DA;
inline constexpr std::uint8_t status_vertical_retrace = 0x08;

// The 8042's output buffer: the byte the keyboard sent last.
inline constexpr std::uint16_t port_keyboard_data = 0x60;

// Mode 13h's picture, 320 x 200 bytes from A000h:0000h.
inline constexpr std::uint16_t video_segment = 0xA000;
