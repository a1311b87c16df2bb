// SPDX-License-Identifier: GPL-2.0-or-later
// The stand-ins for the PC's services, modelled on the emulated PC's registers, and the watch
// over every instruction.
#include "unicorn_pc.h"

#include <unicorn/unicorn.h>

#include <cstdio>
#include <stdexcept>

#include "platform/emulated/default_palette.h"
#include "platform/pc_addresses.h"

namespace {

// Runs a .COM image in an emulated 16-bit processor and answers its interrupts and port accesses
// from C++. The constructor lays out memory, registers and hooks; run() then starts the processor,
// which calls the static hooks, and these recover the object from their last argument and pass
// interrupts on to the BIOS and DOS handlers. The handlers take arguments from and return results
// in the emulated registers. Errors inside a hook are stored by fail() and thrown by run() once
// the processor has stopped, while wrong interrupt-flag states are only collected.
constexpr std::uint32_t megabyte = 1 << 20;
constexpr std::uint32_t video_memory = std::uint32_t{video_segment} << 4;
constexpr std::uint16_t flag_zero = 1 << 6;
constexpr std::uint16_t flag_interrupt = 1 << 9;
// A command line was just typed: the last byte the keyboard sent is Enter's release.
constexpr std::uint8_t enter_released = 0x9C;

// `digits` is a minimum width filled with zeros: hex(0x3DA, 4) gives "03DAh". The buffer holds the
// longest 32-bit value, eight digits, with its suffix.
std::string hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*Xh", digits, value);
    return text;
}

// For calls made outside emulation, where throwing is possible; the hooks report through fail()
// instead.
void check(uc_err status, const char* what) {
    if (status != UC_ERR_OK) {
        throw std::runtime_error(std::string(what) + ": " + uc_strerror(status));
    }
}

}  // namespace

UnicornPc::UnicornPc(std::vector<std::uint8_t> program, std::uint64_t escape_sample)
    : escape_sample_(escape_sample) {
    // The image is loaded at offset 100h, so 65024 bytes end at FF00h. That keeps the 254 bytes
    // from there to FFFDh free for the stack, which grows down from FFFEh.
    if (program.empty() || program.size() > 0xFF00 - 0x100) {
        throw std::runtime_error("a .COM program holds 1 to 65024 bytes");
    }
    check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "cannot start Unicorn");
    check(uc_mem_map(uc_, 0, megabyte, UC_PROT_ALL), "cannot map the PC's memory");
    // The PSP: INT 20h at its start, the end of the program's memory, an empty command tail.
    const std::uint32_t base = program_segment * 16u;
    // The last two bytes are a little-endian word, segment A000h, at offset 2 of the PSP.
    const std::uint8_t psp[] = {0xCD, 0x20, 0x00, 0xA0};
    check(uc_mem_write(uc_, base, psp, sizeof psp), "PSP");
    // A length of zero, then the carriage return that closes the tail.
    const std::uint8_t tail[] = {0, 0x0D};
    check(uc_mem_write(uc_, base + 0x80, tail, sizeof tail), "command tail");
    check(uc_mem_write(uc_, base + 0x100, program.data(), program.size()), "program");
    // A plain RET would pop this zero and jump to the PSP's INT 20h. on_interrupt does not serve
    // that number, so such an ending is reported as an error, not as an exit.
    const std::uint8_t return_to_psp[] = {0, 0};
    check(uc_mem_write(uc_, base + 0xFFFE, return_to_psp, 2), "stack");
    for (int segment : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS}) {
        set_reg(segment, program_segment);
    }
    set_reg(UC_X86_REG_SP, 0xFFFE);
    // 0200h is the interrupt flag; 0002h is a reserved bit that reads as one on x86.
    set_reg(UC_X86_REG_EFLAGS, 0x0202);  // interrupts on, as DOS starts a program

    // The handle is not kept, since the hooks stay until uc_close. A begin of 1 above an end of 0
    // makes a hook cover all addresses. Each hook holds `this`, so the object must stay where it
    // is while the engine lives.
    uc_hook hook;
    check(uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&UnicornPc::on_code), this,
                      1, 0),
          "code hook");
    check(uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&UnicornPc::on_interrupt),
                      this, 1, 0),
          "interrupt hook");
    check(uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&UnicornPc::on_in), this, 1,
                      0, UC_X86_INS_IN),
          "in hook");
    check(uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&UnicornPc::on_out), this,
                      1, 0, UC_X86_INS_OUT),
          "out hook");
}

UnicornPc::~UnicornPc() {
    if (uc_ != nullptr) {
        uc_close(uc_);
    }
}

int UnicornPc::run(std::uint64_t instruction_limit) {
    instruction_limit_ = instruction_limit;
    // The end address lies just past the mapped memory, and the two zeros set neither a time nor a
    // count limit in Unicorn: on_code does the counting.
    const uc_err status = uc_emu_start(uc_, program_segment * 16u + 0x100, megabyte, 0, 0);
    // Looked at before `status`, because a stop asked for by fail() can still come back as
    // UC_ERR_OK, and the stored text also names the address.
    if (!error_.empty()) {
        throw std::runtime_error(error_);
    }
    check(status, "the program stopped");
    // Still -1 unless dos() saw AH = 4Ch, whose codes are 0 to 255.
    if (exit_code_ < 0) {
        throw std::runtime_error("the program stopped without ending through DOS");
    }
    return exit_code_;
}

void UnicornPc::on_code(uc_struct* uc, std::uint64_t address, std::uint32_t size, void* self) {
    auto& pc = *static_cast<UnicornPc*>(self);
    // With a limit of 5, five instructions pass and the sixth fails before it executes. The count
    // is not reset between calls of run().
    if (++pc.instructions_ > pc.instruction_limit_) {
        pc.fail("more than " + std::to_string(pc.instruction_limit_) + " instructions");
        return;
    }
    // The size is tested first so that the read cannot overrun the 16-byte buffer.
    if (size > sizeof pc.instruction_bytes_ ||
        uc_mem_read(uc, address, pc.instruction_bytes_, size) != UC_ERR_OK) {
        pc.fail("an instruction that cannot be read");
        return;
    }
    if (pc.on_instruction) {
        // Linear 10100h becomes 0100h. The offset is taken from program_segment, whatever CS
        // holds.
        const auto ip = static_cast<std::uint16_t>(address - program_segment * 16u);
        // The span points into a buffer that the next instruction overwrites, so a callback that
        // keeps the bytes must copy them.
        pc.on_instruction(ip, std::span<const std::uint8_t>(pc.instruction_bytes_, size));
    }
}

// Unicorn reports software INTs and processor exceptions through this one hook, hence the wording
// of the default case.
void UnicornPc::on_interrupt(uc_struct*, std::uint32_t number, void* self) {
    auto& pc = *static_cast<UnicornPc*>(self);
    switch (number) {
        case 0x10:
            pc.video_bios();
            break;
        case 0x16:
            pc.keyboard_bios();
            break;
        case 0x21:
            pc.dos();
            break;
        default:
            pc.fail("interrupt " + hex(number, 2) + " (an exception or a service not stood in)");
    }
}

std::uint32_t UnicornPc::on_in(uc_struct*, std::uint32_t port, int size, void* self) {
    auto& pc = *static_cast<UnicornPc*>(self);
    if (size != 1) {
        pc.fail("a " + std::to_string(size * 8) + "-bit read of port " + hex(port, 4));
        return 0;
    }
    switch (port) {
        case port_dac_data:
            // A wrong flag is only noted; the access is served all the same.
            pc.check_flag(false, "DAC read");
            return pc.dac_.read_data();
        case port_input_status: {
            // The status is taken before the beam moves. From the start the reads give 0, retrace,
            // 0, retrace, and it is the reads giving 0 that begin a retrace and report a picture.
            const std::uint8_t status = pc.in_retrace_ ? status_vertical_retrace : 0;
            pc.advance_beam();
            return status;
        }
        case port_keyboard_data:
            pc.check_flag(true, "keyboard port read");
            ++pc.samples_;
            // With escape_sample_ = 3, reads 1 and 2 give Enter's release and read 3 and all later
            // ones give Esc.
            return pc.escape_sample_ != 0 && pc.samples_ >= pc.escape_sample_ ? scan_code_escape
                                                                              : enter_released;
        default:
            pc.fail("a read of port " + hex(port, 4));
            return 0;
    }
}

void UnicornPc::on_out(uc_struct*, std::uint32_t port, int size, std::uint32_t value, void* self) {
    auto& pc = *static_cast<UnicornPc*>(self);
    if (size != 1) {
        pc.fail("a " + std::to_string(size * 8) + "-bit write of port " + hex(port, 4));
        return;
    }
    const auto byte = static_cast<std::uint8_t>(value);
    switch (port) {
        case port_dac_read_index:
            pc.check_flag(false, "DAC read index");
            pc.dac_.set_read_index(byte);
            break;
        case port_dac_write_index:
            pc.check_flag(false, "DAC write index");
            pc.dac_.set_write_index(byte);
            break;
        case port_dac_data:
            pc.check_flag(false, "DAC write");
            pc.dac_.write_data(byte);
            break;
        default:
            pc.fail("a write of port " + hex(port, 4));
    }
}

// Each read of the status port moves the beam on to the next edge of the retrace signal, as
// the emulated PC's does, so both machines number their pictures alike.
void UnicornPc::advance_beam() {
    if (in_retrace_) {
        in_retrace_ = false;
        return;
    }
    in_retrace_ = true;
    // Counted even when nobody listens, since check_flag() dates its faults by this number.
    ++retraces_;
    if (on_retrace) {
        // A snapshot into a reused buffer, so the pixels handed to the callback last only until
        // the next retrace.
        if (uc_mem_read(uc_, video_memory, picture_.data(), picture_.size()) != UC_ERR_OK) {
            fail("video memory cannot be read");
            return;
        }
        on_retrace(retraces_, picture_, dac_.components());
    }
}

void UnicornPc::video_bios() {
    const std::uint16_t ax = reg(UC_X86_REG_AX);
    if (ax >> 8 == 0x00) {
        const auto mode = static_cast<std::uint8_t>(ax);
        // Recorded before the mode is judged, so an unsupported one is listed too.
        modes_set_.push_back(mode);
        if (mode == video_mode_graphics) {
            check_flag(false, "the switch to mode 13h");
            // Clears the full 64 KB segment.
            const std::vector<std::uint8_t> zeros(65536);
            uc_mem_write(uc_, video_memory, zeros.data(), zeros.size());
            dac_.load(mode_13h_default_palette);
        } else if (mode == video_mode_text) {
            check_flag(true, "the switch to mode 03h");
        } else {
            fail("video mode " + hex(mode, 2));
        }
        // For mode 13h the program finds AX = 0033h.
        set_reg(UC_X86_REG_AX, static_cast<std::uint16_t>(0x0020 | mode));  // as BIOSes return
    } else if (ax == bios_read_display_combination) {
        // Without a code the registers stay untouched, which is how the caller recognises a BIOS
        // lacking this call.
        if (display_code) {
            set_reg(UC_X86_REG_AX, display_combination_known);
            set_reg(UC_X86_REG_BX, *display_code);  // BH: no second display
        }
    } else if (ax == 0x1012) {
        check_flag(false, "loading the start palette");
        const std::uint16_t first = reg(UC_X86_REG_BX);
        const std::uint16_t count = reg(UC_X86_REG_CX);
        // Three bytes an entry, read from ES:DX: entry i = 2 takes bytes 6, 7 and 8 and goes to
        // DAC index first + 2.
        std::vector<std::uint8_t> table(count * 3u);
        uc_mem_read(uc_, linear(UC_X86_REG_ES, reg(UC_X86_REG_DX)), table.data(), table.size());
        for (std::uint16_t i = 0; i < count; ++i) {
            dac_.set_entry(static_cast<std::uint16_t>(first + i), table[i * 3u], table[i * 3u + 1],
                           table[i * 3u + 2]);
        }
    } else {
        fail("INT 10h AX = " + hex(ax, 4));
    }
}

// AH = 01h: ZF clear and AX = the oldest key if one waits; AH = 00h takes it out.
void UnicornPc::keyboard_bios() {
    const std::uint16_t ah = reg(UC_X86_REG_AX) >> 8;
    std::uint16_t flags = reg(UC_X86_REG_EFLAGS);
    if (ah == 0x01) {
        if (bios_keys_.empty()) {
            flags = static_cast<std::uint16_t>(flags | flag_zero);
        } else {
            flags = static_cast<std::uint16_t>(flags & ~flag_zero);
            // The key stays in the queue, so looking repeatedly returns the same one until AH =
            // 00h removes it.
            set_reg(UC_X86_REG_AX, bios_keys_.front());
        }
        set_reg(UC_X86_REG_EFLAGS, flags);
    } else if (ah == 0x00) {
        if (bios_keys_.empty()) {
            fail("INT 16h AH = 00h with no key waiting: it would wait for one for ever");
            return;
        }
        set_reg(UC_X86_REG_AX, bios_keys_.front());
        bios_keys_.pop_front();
    } else {
        fail("INT 16h AH = " + hex(ah, 2));
    }
}

void UnicornPc::dos() {
    const std::uint16_t ax = reg(UC_X86_REG_AX);
    if (ax >> 8 == 0x09) {
        check_flag(true, "the credit");
        std::uint32_t at = linear(UC_X86_REG_DS, reg(UC_X86_REG_DX));
        // The text has no length, so it is read a byte at a time up to the '$', which is not part
        // of the output.
        for (char c = 0;; ++at) {
            uc_mem_read(uc_, at, &c, 1);
            if (c == '$') {
                break;
            }
            console_ += c;
        }
    } else if (ax >> 8 == 0x4C) {
        exit_code_ = ax & 0xFF;
        // Storing the code does not end emulation; this stop is what lets uc_emu_start return to
        // run().
        uc_emu_stop(uc_);
    } else {
        fail("INT 21h AH = " + hex(ax >> 8, 2));
    }
}

bool UnicornPc::interrupts_enabled() {
    return (reg(UC_X86_REG_EFLAGS) & flag_interrupt) != 0;
}

void UnicornPc::check_flag(bool enabled_expected, const char* what) {
    if (interrupts_enabled() != enabled_expected) {
        // The message names the state found, the opposite of the one expected.
        flag_faults_.push_back(std::string(what) + " with interrupts " +
                               (enabled_expected ? "masked" : "enabled") + " at retrace " +
                               std::to_string(retraces_));
    }
}

std::uint16_t UnicornPc::reg(int id) {
    // Unicorn writes as many bytes as the register has, two for AX but four for EFLAGS. A zeroed
    // 32-bit variable has room for both.
    std::uint32_t value = 0;
    uc_reg_read(uc_, id, &value);
    return static_cast<std::uint16_t>(value);
}

void UnicornPc::set_reg(int id, std::uint16_t value) {
    std::uint32_t wide = value;
    uc_reg_write(uc_, id, &wide);
}

std::uint32_t UnicornPc::linear(int segment_register, std::uint16_t offset) {
    // Real-mode addressing: 1000h:0200h gives 10200h.
    return reg(segment_register) * 16u + offset;
}

// Does not throw, as an exception would have to unwind through Unicorn's C frames. Callers must
// therefore return by themselves afterwards.
void UnicornPc::fail(const std::string& what) {
    // The first error wins, so a later one cannot hide the cause.
    if (error_.empty()) {
        error_ = what + " at " + hex(reg(UC_X86_REG_CS), 4) + ":" + hex(reg(UC_X86_REG_IP), 4);
    }
    uc_emu_stop(uc_);
}
