// SPDX-License-Identifier: GPL-2.0-or-later
// Clock figures, best case, without wait states, from Intel's instruction timing tables: the
// iAPX 86/88 User's Manual (8086 figures; the 8088 adds 4 clocks for every word it moves over
// its 8-bit bus, and the same table gives the effective-address times), the 80C186/80C188
// User's Manual's instruction set summary, and the 80286 Programmer's Reference Manual
// (its "+m", the bytes of the next instruction, taken as 2). Ranges are taken at their top.
#include "clock_table.h"

#include <cstdio>
#include <stdexcept>

namespace {

struct Decoded {
    bool segment_override = false;
    bool rep = false;
    std::uint8_t opcode = 0;
    std::size_t modrm_at = 0;
};

struct ModRm {
    bool memory = false;
    int reg = 0;
    int ea_8086 = 0;  // effective-address clocks of the 8086 and 8088
};

ModRm modrm(std::span<const std::uint8_t> bytes, const Decoded& d) {
    if (d.modrm_at >= bytes.size()) {
        throw std::runtime_error("an instruction cut short");
    }
    const std::uint8_t byte = bytes[d.modrm_at];
    const int mod = byte >> 6;
    const int rm = byte & 7;
    ModRm m{.memory = mod != 3, .reg = (byte >> 3) & 7, .ea_8086 = 0};
    if (!m.memory) {
        return m;
    }
    if (mod == 0 && rm == 6) {
        m.ea_8086 = 6;  // [disp16]
    } else {
        constexpr int base[8] = {7, 8, 8, 7, 5, 5, 5, 5};  // bx+si, bx+di, bp+si, bp+di, si, ...
        m.ea_8086 = base[rm] + (mod == 0 ? 0 : 4);
    }
    if (d.segment_override) {
        m.ea_8086 += 2;
    }
    return m;
}

InstructionClocks fixed(int c8088, int c80186, int c80286) {
    InstructionClocks c;
    c.clocks[cpu_8088] = c8088;
    c.clocks[cpu_80186] = c80186;
    c.clocks[cpu_80286] = c80286;
    return c;
}

InstructionClocks conditional(int c8088, int c80186, int c80286, int t8088, int t80186,
                              int t80286) {
    InstructionClocks c = fixed(c8088, c80186, c80286);
    c.conditional = true;
    c.taken_extra[cpu_8088] = t8088 - c8088;
    c.taken_extra[cpu_80186] = t80186 - c80186;
    c.taken_extra[cpu_80286] = t80286 - c80286;
    return c;
}

InstructionClocks repeated(InstructionClocks base, int p8088, int p80186, int p80286) {
    base.repeated = true;
    base.per_repetition[cpu_8088] = p8088;
    base.per_repetition[cpu_80186] = p80186;
    base.per_repetition[cpu_80286] = p80286;
    return base;
}

constexpr int m286 = 2;  // the 286's "+m" after a transfer of control

[[noreturn]] void no_figure(std::uint8_t opcode, const char* what) {
    char text[96];
    std::snprintf(text, sizeof text, "no clock figure for opcode %02Xh (%s)", opcode, what);
    throw std::runtime_error(text);
}

}  // namespace

InstructionClocks clocks_of(std::span<const std::uint8_t> bytes) {
    Decoded d;
    std::size_t at = 0;
    for (; at < bytes.size(); ++at) {
        const std::uint8_t b = bytes[at];
        if (b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E) {
            d.segment_override = true;
        } else if (b == 0xF2 || b == 0xF3) {
            d.rep = true;
        } else {
            break;
        }
    }
    if (at == bytes.size()) {
        throw std::runtime_error("an instruction of prefixes only");
    }
    d.opcode = bytes[at];
    d.modrm_at = at + 1;
    const std::uint8_t op = d.opcode;
    const int word = op & 1;
    const int override_186 = d.segment_override ? 2 : 0;

    // add, or, adc, sbb, and, sub, xor, cmp in their six forms
    if (op < 0x40 && (op & 7) < 6) {
        if ((op & 7) >= 4) {
            return fixed(4, 3, 3);  // accumulator, immediate
        }
        const ModRm m = modrm(bytes, d);
        if (!m.memory) {
            return fixed(3, 3, 2);
        }
        const bool to_register = (op & 2) != 0;
        const bool compare = (op & 0x38) == 0x38;
        if (to_register || compare) {
            return fixed(9 + m.ea_8086 + 4 * word, 10 + override_186, 7);
        }
        return fixed(16 + m.ea_8086 + 8 * word, 10 + override_186, 7);
    }
    switch (op) {
        case 0x06:
        case 0x0E:
        case 0x16:
        case 0x1E:  // push segment
            return fixed(14, 9, 3);
        case 0x07:
        case 0x17:
        case 0x1F:  // pop segment
            return fixed(12, 8, 5);
        case 0x80:
        case 0x81:
        case 0x83: {  // immediate group
            const ModRm m = modrm(bytes, d);
            const int w = op == 0x80 ? 0 : 1;
            if (!m.memory) {
                return fixed(4, 4, 3);
            }
            if (m.reg == 7) {  // cmp
                return fixed(10 + m.ea_8086 + 4 * w, 10 + override_186, 6);
            }
            return fixed(17 + m.ea_8086 + 8 * w, 16 + override_186, 7);
        }
        case 0x84:
        case 0x85: {  // test r/m, r
            const ModRm m = modrm(bytes, d);
            return m.memory ? fixed(9 + m.ea_8086 + 4 * word, 10 + override_186, 6)
                            : fixed(3, 3, 2);
        }
        case 0x88:
        case 0x89: {  // mov r/m, r
            const ModRm m = modrm(bytes, d);
            return m.memory ? fixed(9 + m.ea_8086 + 4 * word, 12 + override_186, 3)
                            : fixed(2, 2, 2);
        }
        case 0x8A:
        case 0x8B: {  // mov r, r/m
            const ModRm m = modrm(bytes, d);
            return m.memory ? fixed(8 + m.ea_8086 + 4 * word, 9 + override_186, 5) : fixed(2, 2, 2);
        }
        case 0x8E: {  // mov segment, r/m
            const ModRm m = modrm(bytes, d);
            return m.memory ? fixed(12 + m.ea_8086, 9 + override_186, 5) : fixed(2, 2, 2);
        }
        case 0x99:  // cwd
            return fixed(5, 4, 2);
        case 0xA0:
        case 0xA1:  // mov accumulator, [disp16]
            return fixed(10 + 4 * word + (d.segment_override ? 2 : 0), 8 + override_186, 5);
        case 0xA2:
        case 0xA3:  // mov [disp16], accumulator
            return fixed(10 + 4 * word + (d.segment_override ? 2 : 0), 9 + override_186, 3);
        case 0xA4:
        case 0xA5:  // movs
            return d.rep ? repeated(fixed(9, 8, 5), 17 + 8 * word, 8, 4)
                         : fixed(18 + 8 * word, 9, 5);
        case 0xA8:
        case 0xA9:  // test accumulator, immediate
            return fixed(4, 4, 3);
        case 0xAA:
        case 0xAB:  // stos
            return d.rep ? repeated(fixed(9, 6, 4), 10 + 4 * word, 9, 3)
                         : fixed(11 + 4 * word, 10, 3);
        case 0xAC:
        case 0xAD:  // lods
            if (d.rep) {
                no_figure(op, "rep lods");
            }
            return fixed(12 + 4 * word, 10, 5);
        case 0xC3:  // ret
            return fixed(20, 16, 11 + m286);
        case 0xC6:
        case 0xC7: {  // mov r/m, immediate
            const ModRm m = modrm(bytes, d);
            return m.memory ? fixed(10 + m.ea_8086 + 4 * word, 12 + override_186, 3)
                            : fixed(4, 4, 2);
        }
        case 0xCD:  // int: the service's own work is the BIOS's or DOS's, not counted
            return fixed(71, 47, 23 + m286);
        case 0xD0:
        case 0xD1: {  // shift or rotate by 1
            const ModRm m = modrm(bytes, d);
            return m.memory ? fixed(15 + m.ea_8086 + 8 * word, 15 + override_186, 7)
                            : fixed(2, 2, 2);
        }
        case 0xE2:  // loop
            return conditional(5, 6, 4, 17, 16, 8 + m286);
        case 0xE3:  // jcxz
            return conditional(6, 5, 4, 18, 16, 8 + m286);
        case 0xE4:  // in al, imm8
            return fixed(10, 10, 5);
        case 0xE8:  // call near
            return fixed(23, 15, 7 + m286);
        case 0xE9:
        case 0xEB:  // jmp near, short
            return fixed(15, 14, 7 + m286);
        case 0xEC:  // in al, dx
            return fixed(8, 8, 5);
        case 0xEE:  // out dx, al
            return fixed(8, 7, 3);
        case 0xFA:  // cli
            return fixed(2, 2, 3);
        case 0xFB:
        case 0xFC:  // sti, cld
            return fixed(2, 2, 2);
        case 0xF7: {
            const ModRm m = modrm(bytes, d);
            if (m.reg == 7) {  // idiv word
                return m.memory ? fixed(190 + m.ea_8086 + 4, 67 + override_186, 28)
                                : fixed(184, 61, 25);
            }
            no_figure(op, "F7h group");
        }
        case 0xFE:
        case 0xFF: {  // inc, dec r/m
            const ModRm m = modrm(bytes, d);
            if (m.reg > 1) {
                no_figure(op, "FEh/FFh group");
            }
            return m.memory ? fixed(15 + m.ea_8086 + 8 * word, 15 + override_186, 7)
                            : fixed(3, 3, 2);
        }
        default:
            break;
    }
    if (op >= 0x40 && op <= 0x4F) {  // inc, dec word register
        return fixed(2, 3, 2);
    }
    if (op >= 0x50 && op <= 0x57) {  // push register
        return fixed(15, 10, 3);
    }
    if (op >= 0x58 && op <= 0x5F) {  // pop register
        return fixed(12, 10, 5);
    }
    if (op >= 0x70 && op <= 0x7F) {  // conditional jump
        return conditional(4, 4, 3, 16, 13, 7 + m286);
    }
    if (op >= 0xB0 && op <= 0xBF) {  // mov register, immediate
        return fixed(4, 4, 2);
    }
    no_figure(op, "not in the table");
}
