// SPDX-License-Identifier: GPL-2.0-or-later
// The 8086's instruction set by opcode byte: what the 80186 and the 386 added is refused.
#include "instruction_classes.h"

namespace {

bool is_8086_prefix(std::uint8_t byte) {
    switch (byte) {
        case 0x26:  // ES:
        case 0x2E:  // CS:
        case 0x36:  // SS:
        case 0x3E:  // DS:
        case 0xF0:  // lock
        case 0xF2:  // repne
        case 0xF3:  // rep
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<std::string> missing_on_8086(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    while (at < bytes.size() && is_8086_prefix(bytes[at])) {
        ++at;
    }
    if (at == bytes.size()) {
        return "no opcode after the prefixes";
    }
    switch (const std::uint8_t opcode = bytes[at]) {
        case 0x0F:
            return "0Fh opcode (286 and later; pop cs on the 8086 itself)";
        case 0x60:
        case 0x61:
            return "pusha/popa (186)";
        case 0x62:
            return "bound (186)";
        case 0x63:
            return "arpl (286)";
        case 0x64:
        case 0x65:
            return "FS/GS segment prefix (386)";
        case 0x66:
            return "operand-size prefix (386)";
        case 0x67:
            return "address-size prefix (386)";
        case 0x68:
        case 0x6A:
            return "push immediate (186)";
        case 0x69:
        case 0x6B:
            return "imul by an immediate (186)";
        case 0x6C:
        case 0x6D:
        case 0x6E:
        case 0x6F:
            return "ins/outs (186)";
        case 0xC0:
        case 0xC1:
            return "shift or rotate by an immediate count (186)";
        case 0xC8:
            return "enter (186)";
        case 0xC9:
            return "leave (186)";
        default:
            // D8h..DFh need an 8087 beside the processor, which the program may not assume.
            if (opcode >= 0xD8 && opcode <= 0xDF) {
                return "coprocessor instruction (8087)";
            }
            return std::nullopt;
    }
}
