// SPDX-License-Identifier: GPL-2.0-or-later
// What the terminal says about itself when asked: whether it draws sixels (attribute 4 of its
// primary device attributes), its name and version, and the limits of its sixel graphics. Every
// terminal answers the device attributes, so their answer marks the end of the others.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

struct TerminalAnswers {
    bool answered = false;  // the device attributes came back in time
    bool sixel = false;
    std::string version;       // e.g. "XTerm(379)", "kitty(0.26.5)"; empty when it did not say
    int colour_registers = 0;  // 0 when it did not say
    int graphic_width = 0;     // the largest sixel image, 0 when it did not say
    int graphic_height = 0;

    bool operator==(const TerminalAnswers&) const = default;
};

// How long a terminal is given to answer: long enough for a slow link, short enough that a
// terminal that never answers is not noticed.
inline constexpr std::chrono::milliseconds answer_timeout{300};

// The questions, each set ending in the device attributes: first the version; then, only of a
// terminal that draws sixels (others may take the graphics questions for errors), the number of
// colour registers and the largest image.
inline constexpr std::string_view first_questions = "\x1b[>q\x1b[c";
inline constexpr std::string_view sixel_questions = "\x1b[?1;1S\x1b[?2;1S\x1b[c";

// Reads the answers out of `bytes` (what the terminal sent since the questions); true once the
// device attributes are among them. Bytes that are no answer (keys typed meanwhile) are left in
// `rest`.
bool read_answers(std::string_view bytes, TerminalAnswers& answers, std::string& rest);

// Asks the terminal on `output` and reads its answers from `input` (raw, not echoing), each set
// of questions for at most `timeout`; what was typed meanwhile is added to `typed`.
TerminalAnswers ask_terminal(int input, int output, std::string& typed,
                             std::chrono::milliseconds timeout = answer_timeout);
