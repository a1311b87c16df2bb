// SPDX-License-Identifier: GPL-2.0-or-later
// What the terminal says about itself when asked: whether it draws sixels (attribute 4 of its
// primary device attributes), its name and version, the limits of its sixel graphics and the
// size of its cells. Every terminal answers the device attributes, so their answer marks the end
// of the others. A number past what any terminal could mean is taken for no answer.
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
    int cell_width_px = 0;  // CSI 16 t, 0 when it did not say
    int cell_height_px = 0;
    int text_width_px = 0;  // CSI 14 t: the text area, 0 when it did not say
    int text_height_px = 0;
    int columns = 0;  // CSI 18 t: the text area in cells, 0 when it did not say
    int rows = 0;
    int cursor_column = 0;  // 1-based, from a cursor position report (CSI 6 n); 0 when none
    int cursor_row = 0;

    bool operator==(const TerminalAnswers&) const = default;
};

// How long a terminal is given to answer: long enough for a slow link, short enough that a
// terminal that never answers is not noticed.
inline constexpr std::chrono::milliseconds answer_timeout{300};

// The questions, each set ending in the device attributes: first the version; then, only of a
// terminal that draws sixels (others may take the graphics questions for errors), the number of
// colour registers and the largest image.
inline constexpr std::string_view version_question = "\x1b[>q";
inline constexpr std::string_view cell_questions = "\x1b[16t\x1b[14t\x1b[18t";
inline constexpr std::string_view cursor_question = "\x1b[6n";
inline constexpr std::string_view attributes_question = "\x1b[c";
inline constexpr std::string_view sixel_questions = "\x1b[?1;1S\x1b[?2;1S\x1b[c";

// The largest number believed in anything read from outside (answers, the environment): larger
// ones are no answer, so no arithmetic on them can overflow.
inline constexpr long most_believed_number = 1'000'000;
// The decimal number `text` spells, when it is one and at most most_believed_number; else -1.
long believed_number(std::string_view text);

// `sequence` as tmux passes it on to the terminal outside (allow-passthrough): in a DCS of its
// own, every ESC doubled.
std::string through_tmux(std::string_view sequence);

// Reads the answers out of `bytes` (what the terminal sent since the questions); true once the
// device attributes are among them. Bytes that are no answer (keys typed meanwhile) are left in
// `rest`; a cursor position report is one only when `cursor_asked` (F3 with Shift looks the same).
bool read_answers(std::string_view bytes, TerminalAnswers& answers, std::string& rest,
                  bool cursor_asked = false);

// Asks the terminal on `output` one set of `questions` (ending in the device attributes) and
// reads its answers from `input` (raw, not echoing) for at most `timeout`, into `answers`; what
// was typed meanwhile is added to `typed`. Through tmux the questions are wrapped for the
// terminal outside, and a cursor position report is taken for one.
void ask(int input, int output, std::string_view questions, TerminalAnswers& answers,
         std::string& typed, std::chrono::milliseconds timeout = answer_timeout,
         bool through_multiplexer = false);

// The terminal's answers: its version, and its cells' size when `cells_unknown`; then, of one
// that draws sixels, its graphics limits.
TerminalAnswers ask_terminal(int input, int output, std::string& typed, bool cells_unknown,
                             std::chrono::milliseconds timeout = answer_timeout);
