// SPDX-License-Identifier: GPL-2.0-or-later
// A DOS .COM program on Unicorn's x86 core in 16-bit real mode, with the PC services it uses
// stood in: the video BIOS (INT 10h), the keyboard BIOS (INT 16h), DOS (INT 21h), the DAC ports
// 3C7h/3C8h/3C9h, the input status port 3DAh and the keyboard port 60h. It watches every
// executed instruction and every port access, so tests and measurements see the program as the
// processor does.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/display_check.h"
#include "platform/emulated/emulated_pc.h"

struct uc_struct;

class UnicornPc {
  public:
    static constexpr std::uint16_t program_segment = 0x1000;

    // `escape_sample`: port 60h reads Esc (1) from that read on (1 for the first), and the last
    // byte of a typed command line before it; 0 never presses Esc.
    UnicornPc(std::vector<std::uint8_t> program, std::uint64_t escape_sample);
    UnicornPc(const UnicornPc&) = delete;
    UnicornPc& operator=(const UnicornPc&) = delete;
    ~UnicornPc();

    // Runs until the program ends through INT 21h AH = 4Ch and returns its exit code. Anything
    // the stand-ins do not serve, a processor exception, or more than `instruction_limit`
    // instructions throws std::runtime_error naming it and the address.
    int run(std::uint64_t instruction_limit);

    // Called at the start of each retrace, 1 for the first, with the frame buffer and DAC.
    std::function<void(std::uint64_t number, std::span<const std::uint8_t> pixels,
                       std::span<const std::uint8_t> dac)>
        on_retrace;
    // Called before each executed instruction with its offset in the program's segment and its
    // bytes; a string instruction under rep is reported once per repetition.
    std::function<void(std::uint16_t ip, std::span<const std::uint8_t> bytes)> on_instruction;

    // The display code INT 10h AX = 1A00h answers with (a VGA with a colour display unless set),
    // or nothing for a BIOS from before the call, which leaves AX as it was.
    std::optional<std::uint8_t> display_code = display_vga_colour;
    // Keys in the BIOS keyboard buffer (scan code << 8 | character), oldest first.
    std::deque<std::uint16_t>& bios_keys() { return bios_keys_; }
    const std::string& console() const { return console_; }
    std::uint64_t retraces() const { return retraces_; }
    // The video modes set through INT 10h AH = 00h, in order.
    const std::vector<std::uint8_t>& modes_set() const { return modes_set_; }
    // Accesses the description of the interrupt flag forbids: DAC ports with interrupts on,
    // the keyboard port with them off, and the like, one line each.
    const std::vector<std::string>& interrupt_flag_faults() const { return flag_faults_; }

  private:
    static void on_code(uc_struct* uc, std::uint64_t address, std::uint32_t size, void* self);
    static void on_interrupt(uc_struct* uc, std::uint32_t number, void* self);
    static std::uint32_t on_in(uc_struct* uc, std::uint32_t port, int size, void* self);
    static void on_out(uc_struct* uc, std::uint32_t port, int size, std::uint32_t value,
                       void* self);

    void video_bios();
    void keyboard_bios();
    void dos();
    void advance_beam();
    bool interrupts_enabled();
    void check_flag(bool enabled_expected, const char* what);
    std::uint16_t reg(int id);
    void set_reg(int id, std::uint16_t value);
    std::uint32_t linear(int segment_register, std::uint16_t offset);
    void fail(const std::string& what);

    uc_struct* uc_ = nullptr;
    std::uint64_t escape_sample_;
    std::uint64_t samples_ = 0;
    std::uint64_t instructions_ = 0;
    std::uint64_t instruction_limit_ = 0;
    std::vector<std::uint8_t> picture_ = std::vector<std::uint8_t>(frame_buffer_size);
    Dac dac_;
    bool in_retrace_ = false;
    std::uint64_t retraces_ = 0;
    std::deque<std::uint16_t> bios_keys_;
    std::vector<std::uint8_t> modes_set_;
    std::string console_;
    std::vector<std::string> flag_faults_;
    int exit_code_ = -1;
    std::string error_;
    std::uint8_t instruction_bytes_[16] = {};
};
