// SPDX-License-Identifier: GPL-2.0-or-later
// What an instruction costs in clocks on the 8088, the 80186 and the 80286, from Intel's
// published instruction timings, for the instructions INTRO.COM executes.
#pragma once

#include <cstdint>
#include <span>

enum Processor { cpu_8088, cpu_80186, cpu_80286, processor_count };

struct InstructionClocks {
    int clocks[processor_count] = {};          // not taken, for a conditional transfer
    int taken_extra[processor_count] = {};     // added when a conditional transfer is taken
    int per_repetition[processor_count] = {};  // for a string instruction under rep
    bool conditional = false;
    bool repeated = false;
};

// The clocks of the instruction whose bytes start `bytes`; an instruction without a figure here
// throws std::runtime_error naming its opcode.
InstructionClocks clocks_of(std::span<const std::uint8_t> bytes);
