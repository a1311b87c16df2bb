// SPDX-License-Identifier: GPL-2.0-or-later
// platform.h on a real PC under DOS: the video BIOS, the VGA's DAC ports, DOS's console and
// exit, the interrupt flag and video memory through FS. The retrace wait and the keyboard port
// live with each program's main, so the test build can watch them.
#include "platform/platform.h"

#include "platform/display_check.h"
#include "platform/dos/dos.h"
#include "platform/pc_addresses.h"

void require_vga() {
    std::uint32_t ax = bios_read_display_combination;
    std::uint32_t bx = 0;
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax), "+b"(bx)
                 :
                 : "ecx", "edx", "esi", "edi", "memory", "cc");
    if (!display_shows_the_intro(static_cast<std::uint8_t>(ax), static_cast<std::uint8_t>(bx))) {
        print_dollar_string(vga_needed_message);
        terminate(exit_code_no_vga);
    }
}

void set_video_mode(std::uint8_t mode) {
    std::uint32_t ax = mode;  // AH = 00h
    // Some video BIOSes do not keep BP across a mode switch.
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax)
                 :
                 : "ebx", "ecx", "edx", "esi", "edi", "memory", "cc");
    point_fs_at_video_memory();
}

void set_dac_block(std::uint16_t first, std::uint16_t count, const std::uint8_t* table) {
    std::uint32_t ax = 0x1012;
    // ES:DX = table; ES is the program's segment already.
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax)
                 : "b"(static_cast<std::uint32_t>(first)), "c"(static_cast<std::uint32_t>(count)),
                   "d"(table)
                 : "esi", "edi", "memory", "cc");
}

void read_dac(std::uint8_t first, std::uint16_t n, std::uint8_t* dest) {
    port_out(port_dac_read_index, first);
    for (std::uint16_t i = 0; i < n; ++i) {
        dest[i] = port_in(port_dac_data);
    }
}

void write_dac(std::uint8_t first, std::uint16_t n, const std::uint8_t* src) {
    port_out(port_dac_write_index, first);
    for (std::uint16_t i = 0; i < n; ++i) {
        port_out(port_dac_data, src[i]);
    }
}

void print_dollar_string(const char* text) {
    std::uint32_t ax = 0x0900;
    asm volatile("int $0x21" : "+a"(ax) : "d"(text) : "memory", "cc");
}

// The BIOS has kept every key the viewer typed, the Esc that ended the intro among them; they
// are taken out first, so the DOS prompt that follows starts clean.
void terminate(std::uint8_t code) {
    for (;;) {
        std::uint32_t ax = 0x0100;  // AH = 01h: ZF clear when a key waits
        std::uint8_t empty;
        asm volatile("int $0x16\n\tsetz %1" : "+a"(ax), "=qm"(empty) : : "cc");
        if (empty != 0) {
            break;
        }
        ax = 0x0000;  // AH = 00h: take it out
        asm volatile("int $0x16" : "+a"(ax) : : "cc");
    }
    asm volatile("int $0x21" : : "a"(0x4C00u | code) : "memory");
    __builtin_unreachable();
}

void mask_interrupts() {
    asm volatile("cli" : : : "memory");
}

void unmask_interrupts() {
    asm volatile("sti" : : : "memory");
}

void frame_buffer_write(std::uint16_t offset, std::uint8_t colour) {
    asm volatile("movb %1, %%fs:(%0)"
                 :
                 : "r"(static_cast<std::uint32_t>(offset)), "q"(colour)
                 : "memory");
}

void frame_buffer_move(std::uint16_t to, std::uint16_t from, std::uint16_t count) {
    // MOVS always writes through ES, so ES points at video memory for the move alone.
    std::uint32_t di = to;
    std::uint32_t si = from;
    std::uint32_t cx = count;
    asm volatile(
        "pushw %%es\n\tpushw %%fs\n\tpopw %%es\n\t"
        "rep movsb %%fs:(%%si), %%es:(%%di)\n\t"
        "popw %%es"
        : "+D"(di), "+S"(si), "+c"(cx)
        :
        : "memory");
}
