// SPDX-License-Identifier: GPL-2.0-or-later
// Which executed instructions an 8086 or 8088 lacks, told by their bytes alone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Why the instruction whose bytes start `bytes` needs a later processor, or nothing when an
// 8086 runs it: 186 opcodes, any 0Fh opcode, operand- and address-size prefixes, FS and GS.
std::optional<std::string> missing_on_8086(std::span<const std::uint8_t> bytes);
