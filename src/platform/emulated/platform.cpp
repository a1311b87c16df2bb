// SPDX-License-Identifier: GPL-2.0-or-later
// platform.h on the emulated PC: each operation done the way a DOS program does it, through the
// same ports and services, so the machine model sees the intro's real access pattern.
#include "platform/platform.h"

#include <cstring>

#include "platform/emulated/emulated_pc.h"
#include "platform/pc_addresses.h"

void set_video_mode(std::uint8_t mode) {
    EmulatedPc::active().set_video_mode(mode);
}

void set_dac_block(std::uint16_t first, std::uint16_t count, const std::uint8_t* table) {
    Dac& dac = EmulatedPc::active().dac();
    for (std::uint16_t i = 0; i < count; ++i) {
        dac.set_entry(static_cast<std::uint16_t>(first + i), table[i * 3], table[i * 3 + 1],
                      table[i * 3 + 2]);
    }
}

void read_dac(std::uint8_t first, std::uint16_t n, std::uint8_t* dest) {
    EmulatedPc& pc = EmulatedPc::active();
    pc.out(port_dac_read_index, first);
    for (std::uint16_t i = 0; i < n; ++i) {
        dest[i] = pc.in(port_dac_data);
    }
}

void write_dac(std::uint8_t first, std::uint16_t n, const std::uint8_t* src) {
    EmulatedPc& pc = EmulatedPc::active();
    pc.out(port_dac_write_index, first);
    for (std::uint16_t i = 0; i < n; ++i) {
        pc.out(port_dac_data, src[i]);
    }
}

void wait_vertical_retrace() {
    EmulatedPc& pc = EmulatedPc::active();
    while ((pc.in(port_input_status)&status_vertical_retrace) != 0) {
    }
    while ((pc.in(port_input_status)&status_vertical_retrace) == 0) {
    }
}

std::uint8_t read_scan_code() {
    return EmulatedPc::active().in(port_keyboard_data);
}

void print_dollar_string(const char* text) {
    std::size_t length = 0;
    while (text[length] != '$') {
        ++length;
    }
    EmulatedPc::active().print(text, length);
}

void terminate(std::uint8_t code) {
    EmulatedPc::active().terminate(code);
}

void mask_interrupts() {
    EmulatedPc::active().set_interrupt_flag(false);
}

void unmask_interrupts() {
    EmulatedPc::active().set_interrupt_flag(true);
}

void frame_buffer_write(std::uint16_t offset, std::uint8_t colour) {
    EmulatedPc::active().video_memory()[offset] = colour;
}

void frame_buffer_move(std::uint16_t to, std::uint16_t from, std::uint16_t count) {
    auto& memory = EmulatedPc::active().video_memory();
    // A range that stays inside the segment is one block move; a forward copy onto a higher,
    // overlapping range repeats bytes as the processor's string move does, so that and a range
    // that wraps go byte by byte.
    const bool wraps =
        std::size_t{to} + count > memory.size() || std::size_t{from} + count > memory.size();
    const bool repeats = to > from && to < std::size_t{from} + count;
    if (!wraps && !repeats) {
        std::memmove(memory.data() + to, memory.data() + from, count);
        return;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        memory[static_cast<std::uint16_t>(to + i)] = memory[static_cast<std::uint16_t>(from + i)];
    }
}
