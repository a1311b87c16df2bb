// SPDX-License-Identifier: GPL-2.0-or-later
// PROBE.COM: the intro with a watched retrace and keyboard, for the tests and the benchmark.
// Its command tail is "N [P ...]": Esc reads as pressed from frame N's key sample on, and at
// the start of each retrace P (1 for the first) the frame buffer and all 768 DAC components are
// written to FPPPPP.BIN. TICKS.TXT receives N and the BIOS ticks from retrace 1 to retrace N.
#include "dos/start.h"
#include "intro/driver/intro.h"
#include "platform/dos/dos.h"
#include "platform/platform.h"

namespace {

constexpr std::uint16_t most_pictures = 32;

struct Probe {
    std::uint32_t loop_frames = 0;
    std::uint32_t pictures[most_pictures] = {};
    std::uint16_t picture_count = 0;
    std::uint32_t retraces = 0;
    std::uint32_t samples = 0;
    std::uint32_t first_tick = 0;
    std::uint8_t dac[dac_components] = {};
};

Probe probe;

// Ends the run with an exit code that the test reports, since nothing else can be seen.
constexpr std::uint8_t exit_bad_command_tail = 2;
constexpr std::uint8_t exit_file_error = 3;

// INT 21h with AX = function; DS:DX, BX and CX as given. Returns AX, or -1 when CF is set.
std::int32_t dos_call(std::uint32_t ax, std::uint32_t bx, std::uint32_t cx, std::uint32_t dx) {
    std::uint8_t failed;
    asm volatile("int $0x21\n\tsetc %1"
                 : "+a"(ax), "=qm"(failed), "+b"(bx), "+c"(cx), "+d"(dx)
                 :
                 : "memory", "cc");
    return failed != 0 ? -1 : static_cast<std::int32_t>(ax & 0xFFFF);
}

// INT 21h AH = 40h from video memory: DS must point at it for the call alone.
std::int32_t write_video_memory(std::uint32_t handle, std::uint32_t count) {
    std::uint32_t ax = 0x4000;
    std::uint8_t failed;
    asm volatile(
        "pushw %%ds\n\tpushw %%fs\n\tpopw %%ds\n\t"
        "int $0x21\n\tsetc %1\n\t"
        "popw %%ds"
        : "+a"(ax), "=qm"(failed), "+b"(handle), "+c"(count)
        : "d"(0u)
        : "memory", "cc");
    return failed != 0 ? -1 : static_cast<std::int32_t>(ax & 0xFFFF);
}

std::uint32_t address(const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

std::int32_t create_file(const char* name) {
    return dos_call(0x3C00, 0, 0, address(name));
}

void write_or_fail(std::int32_t handle, const void* data, std::uint32_t count) {
    const std::int32_t written =
        dos_call(0x4000, static_cast<std::uint32_t>(handle), count, address(data));
    if (written != static_cast<std::int32_t>(count)) {
        terminate(exit_file_error);
    }
}

void close_file(std::int32_t handle) {
    dos_call(0x3E00, static_cast<std::uint32_t>(handle), 0, 0);
}

// Writes `value` as decimal digits ending at `end`, zero-padded to `width`; returns the start.
char* put_decimal(char* end, std::uint32_t value, std::uint16_t width) {
    char* at = end;
    do {
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
        if (width > 0) {
            --width;
        }
    } while (value != 0 || width > 0);
    return at;
}

void dump_picture(std::uint32_t number) {
    char name[] = "F00000.BIN";
    put_decimal(name + 6, number, 5);
    read_dac(0, dac_components, probe.dac);
    const std::int32_t handle = create_file(name);
    if (handle < 0 || write_video_memory(static_cast<std::uint32_t>(handle), frame_buffer_size) !=
                          frame_buffer_size) {
        terminate(exit_file_error);
    }
    write_or_fail(handle, probe.dac, dac_components);
    close_file(handle);
}

void write_ticks(std::uint32_t frames, std::uint32_t ticks) {
    char text[24];
    char* const end = text + sizeof text;
    char* start = put_decimal(end, ticks, 1);
    *--start = ' ';
    start = put_decimal(start, frames, 1);
    const std::int32_t handle = create_file("TICKS.TXT");
    if (handle < 0) {
        terminate(exit_file_error);
    }
    write_or_fail(handle, start, static_cast<std::uint32_t>(end - start));
    close_file(handle);
}

// The command tail: its length at 80h, its characters from 81h.
void read_command_tail() {
    const std::uint16_t length = segment_byte(0x80);
    std::uint16_t numbers = 0;
    std::uint32_t value = 0;
    bool in_number = false;
    for (std::uint16_t i = 0; i <= length; ++i) {
        const char c = i < length ? static_cast<char>(segment_byte(0x81 + i)) : ' ';
        if (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
            in_number = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (in_number) {
                if (numbers == 0) {
                    probe.loop_frames = value;
                } else if (probe.picture_count < most_pictures) {
                    probe.pictures[probe.picture_count++] = value;
                } else {
                    terminate(exit_bad_command_tail);
                }
                ++numbers;
            }
            value = 0;
            in_number = false;
        } else {
            terminate(exit_bad_command_tail);
        }
    }
    if (probe.loop_frames == 0) {
        terminate(exit_bad_command_tail);
    }
}

}  // namespace

void wait_vertical_retrace() {
    wait_for_retrace_start();
    const std::uint32_t number = ++probe.retraces;
    if (number == 1) {
        probe.first_tick = bios_ticks();
    }
    for (std::uint16_t i = 0; i < probe.picture_count; ++i) {
        if (probe.pictures[i] == number) {
            dump_picture(number);
        }
    }
}

std::uint8_t read_scan_code() {
    const std::uint8_t port = keyboard_port();
    if (++probe.samples < probe.loop_frames) {
        return port;
    }
    if (probe.samples == probe.loop_frames) {
        write_ticks(probe.loop_frames, bios_ticks() - probe.first_tick);
    }
    return scan_code_escape;
}

extern "C" [[noreturn, gnu::used, gnu::externally_visible]] void program_main() {
    read_command_tail();
    require_vga();
    run_intro();
}
