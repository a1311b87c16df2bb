// SPDX-License-Identifier: GPL-2.0-or-later
// The PC services the intro runs on: video BIOS, VGA registers, the keyboard port, DOS.
// Every target (the emulated PC of the desktop host, DOS, the browser) implements exactly these
// free functions; the intro calls nothing else and reaches video memory only through them.
#pragma once

#include <cstdint>

// Video BIOS modes used by the intro.
inline constexpr std::uint8_t video_mode_graphics = 0x13;  // 320 x 200, 256 colours
inline constexpr std::uint8_t video_mode_text = 0x03;      // 80 x 25 colour text

inline constexpr std::uint16_t screen_width = 320;
inline constexpr std::uint16_t screen_height = 200;
inline constexpr std::uint16_t frame_buffer_size = 64000;  // bytes of the mode-13h picture
inline constexpr std::uint16_t dac_entries = 256;
inline constexpr std::uint16_t dac_components = 768;  // R, G, B of every entry, 6 bits each

// INT 10h, AH = 00h. Mode 13h clears the frame buffer to colour 0 and loads the mode's
// default colours; mode 03h returns to the text console.
void set_video_mode(std::uint8_t mode);

// INT 10h, AX = 1012h: entries first .. first + count - 1 take count x 3 bytes, R, G, B each.
void set_dac_block(std::uint16_t first, std::uint16_t count, const std::uint8_t* table);

// Port 3C7h takes the entry to start reading at, then n reads of port 3C9h return components
// R, G, B of that entry and on through the following ones, 6 bits in the low bits of each byte.
void read_dac(std::uint8_t first, std::uint16_t n, std::uint8_t* dest);

// Port 3C8h takes the entry to start writing at, then n writes to port 3C9h, same order.
void write_dac(std::uint8_t first, std::uint16_t n, const std::uint8_t* src);

// Polls port 3DAh: waits while bit 3 (vertical retrace) is set, then while it is clear, so it
// returns just after a retrace begins.
void wait_vertical_retrace();

// Port 60h: the byte the keyboard sent last (make code on press, make + 128 on release).
std::uint8_t read_scan_code();

// Esc's make code in the PC's scan code set 1: pressed, it ends the intro.
inline constexpr std::uint8_t scan_code_escape = 1;

// INT 21h, AH = 09h: writes the bytes before the first '$' to standard output.
void print_dollar_string(const char* text);

// INT 21h, AH = 4Ch: ends the program with the given exit code.
[[noreturn]] void terminate(std::uint8_t code);

// The processor's interrupt flag (cli / sti).
void mask_interrupts();
void unmask_interrupts();

// Video memory at A000h:0000h. On DOS it lies outside the program's segment, so the intro never
// holds a pointer to it: it writes single bytes and moves blocks by offset, 16-bit wrapping.
void frame_buffer_write(std::uint16_t offset, std::uint8_t colour);

// Copies count bytes from `from` to `to`, lowest offset first, so an overlapping move towards
// lower offsets works as a memory move does.
void frame_buffer_move(std::uint16_t to, std::uint16_t from, std::uint16_t count);
