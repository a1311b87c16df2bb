// SPDX-License-Identifier: GPL-2.0-or-later
// The recording fake behind platform.h.
#include "intro/fake_platform.h"

#include <algorithm>

#include "intro/driver/intro.h"

namespace {

FakePlatform instance;
std::uint16_t dac_read_at = 0;
std::uint16_t dac_write_at = 0;

void record(Call call, std::uint32_t a = 0, std::uint32_t b = 0, std::uint32_t c = 0) {
    instance.calls.push_back({call, a, b, c});
}

}  // namespace

std::size_t FakePlatform::count(Call call) const {
    return static_cast<std::size_t>(std::count_if(
        calls.begin(), calls.end(), [call](const CallRecord& r) { return r.call == call; }));
}

FakePlatform& fake() {
    return instance;
}

void reset() {
    instance = FakePlatform{};
    reset_intro();
}

int run_intro_on_fake() {
    try {
        run_intro();
    } catch (const ProgramTerminated& ended) {
        return ended.code;
    }
}

void set_video_mode(std::uint8_t mode) {
    record(Call::set_video_mode, mode);
    if (mode == video_mode_graphics) {
        instance.memory.fill(0);
    }
}

void set_dac_block(std::uint16_t first, std::uint16_t count, const std::uint8_t* table) {
    record(Call::set_dac_block, first, count);
    std::copy(table, table + count * 3, instance.dac.begin() + first * 3);
}

void read_dac(std::uint8_t first, std::uint16_t n, std::uint8_t* dest) {
    record(Call::read_dac, first, n);
    dac_read_at = static_cast<std::uint16_t>(first * 3);
    for (std::uint16_t i = 0; i < n; ++i) {
        // Real DAC reads leave the top two bits undefined; set them to prove they are dropped.
        dest[i] = static_cast<std::uint8_t>(instance.dac[dac_read_at++ % dac_components] | 0xC0);
    }
}

void write_dac(std::uint8_t first, std::uint16_t n, const std::uint8_t* src) {
    record(Call::write_dac, first, n);
    dac_write_at = static_cast<std::uint16_t>(first * 3);
    for (std::uint16_t i = 0; i < n; ++i) {
        instance.dac[dac_write_at++ % dac_components] = src[i];
    }
    instance.dac_writes.push_back(instance.dac);
}

void wait_vertical_retrace() {
    record(Call::wait_vertical_retrace);
    instance.interrupts_at_retrace.push_back(instance.interrupts_enabled);
    if (++instance.retraces > instance.max_retraces) {
        throw RunawayProgram{};
    }
}

std::uint8_t read_scan_code() {
    record(Call::read_scan_code);
    return instance.scan_code_at(++instance.samples);
}

void print_dollar_string(const char* text) {
    record(Call::print_dollar_string);
    for (; *text != '$'; ++text) {
        instance.console += *text;
    }
}

void terminate(std::uint8_t code) {
    record(Call::terminate, code);
    throw ProgramTerminated{code};
}

void mask_interrupts() {
    record(Call::mask_interrupts);
    instance.interrupts_enabled = false;
}

void unmask_interrupts() {
    record(Call::unmask_interrupts);
    instance.interrupts_enabled = true;
}

void frame_buffer_write(std::uint16_t offset, std::uint8_t colour) {
    record(Call::frame_buffer_write, offset, colour);
    instance.memory[offset] = colour;
}

void frame_buffer_move(std::uint16_t to, std::uint16_t from, std::uint16_t count) {
    record(Call::frame_buffer_move, to, from, count);
    for (std::uint16_t i = 0; i < count; ++i) {
        instance.memory[static_cast<std::uint16_t>(to + i)] =
            instance.memory[static_cast<std::uint16_t>(from + i)];
    }
}
