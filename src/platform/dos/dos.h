// SPDX-License-Identifier: GPL-2.0-or-later
// The PC as a 16-bit DOS program sees it: I/O ports, the retrace and keyboard ports, the BIOS
// tick counter and bytes of its own segment. DS, ES and SS stay its own segment; FS is A000h.
#pragma once

#include <cstdint>

#include "platform/pc_addresses.h"

inline constexpr std::uint16_t bios_data_segment = 0x0040;

inline std::uint8_t port_in(std::uint16_t port) {
    std::uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

inline void port_out(std::uint16_t port, std::uint8_t value) {
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

// The compiler's own string instructions assume ES = DS, so video memory is reached through FS,
// which nothing else in the program touches.
inline void point_fs_at_video_memory() {
    asm volatile("movw %0, %%fs" : : "r"(video_segment));
}

// The BIOS tick counter at 0040h:006Ch, counting 18.2 times a second.
inline std::uint32_t bios_ticks() {
    std::uint32_t ticks;
    asm volatile("movw %1, %%gs\n\tmovl %%gs:0x6c, %0" : "=r"(ticks) : "r"(bios_data_segment));
    return ticks;
}

// A byte of the program's own segment at a fixed offset, such as the command tail at 80h.
inline std::uint8_t segment_byte(std::uint16_t offset) {
    std::uint8_t value;
    asm volatile("movb (%1), %0" : "=q"(value) : "r"(static_cast<std::uint32_t>(offset)));
    return value;
}

// Polls the VGA's input status: while a retrace is on, then until the next one begins.
inline void wait_for_retrace_start() {
    while ((port_in(port_input_status) & status_vertical_retrace) != 0) {
    }
    while ((port_in(port_input_status) & status_vertical_retrace) == 0) {
    }
}

// The keyboard controller's data port: the byte the keyboard sent last.
inline std::uint8_t keyboard_port() {
    return port_in(port_keyboard_data);
}

// Ends the program with one line unless the video BIOS reports a VGA or MCGA
// (platform/display_check.h), before the intro touches the display.
void require_vga();
