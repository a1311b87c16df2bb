// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal's answers to device attributes (CSI c), its version (CSI > q), its graphics
// limits (XTSMGRAPHICS, CSI ? Pi ; 1 S), its sizes (CSI 14/16/18 t) and the cursor's place
// (CSI 6 n), told apart from the keys typed meanwhile.
#include "host/terminal/terminal_answers.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "host/output.h"

namespace {

// The parameters between the semicolons, -1 for one that is no believable number.
std::vector<int> numbers(std::string_view parameters) {
    std::vector<int> values;
    while (true) {
        const std::size_t end = parameters.find(';');
        // With no ';' left, `end` is npos and substr takes all that remains, so even an empty text
        // gives one entry, -1. Callers may therefore read values[0] without a check. "8;24;80"
        // gives 8, 24, 80 and "8;;80" gives 8, -1, 80.
        values.push_back(static_cast<int>(believed_number(parameters.substr(0, end))));
        if (end == std::string_view::npos) {
            return values;
        }
        parameters.remove_prefix(end + 1);
    }
}

// A size the terminal reports: both numbers believable and above 0, or neither.
void take_size(const std::vector<int>& values, int& first, int& second) {
    if (values.size() >= 3 && values[1] > 0 && values[2] > 0) {
        first = values[1];
        second = values[2];
    }
}

// An answer about the window: "4 ; height ; width t" in pixels, "6 ; height ; width t" of a
// cell, "8 ; rows ; columns t".
void read_window(std::string_view parameters, TerminalAnswers& answers) {
    const std::vector<int> values = numbers(parameters);
    switch (values[0]) {
        case 4:
            take_size(values, answers.text_height_px, answers.text_width_px);
            break;
        case 6:
            take_size(values, answers.cell_height_px, answers.cell_width_px);
            break;
        case 8:
            take_size(values, answers.rows, answers.columns);
            break;
        default:
            break;
    }
}

// An answer to a graphics question: "? item ; status ; values S".
void read_graphics(std::string_view parameters, TerminalAnswers& answers) {
    const std::vector<int> values = numbers(parameters);
    if (values.size() < 3 || values[1] != 0 || values[2] < 0) {
        return;  // refused, not known, or past belief
    }
    if (values[0] == 1) {
        // "1;0;256" sets 256 registers; "2;0;1000;800" goes to the other branch and sets width
        // 1000 and height 800.
        answers.colour_registers = values[2];
    } else if (values[0] == 2 && values.size() >= 4 && values[3] >= 0) {
        answers.graphic_width = values[2];
        answers.graphic_height = values[3];
    }
}

}  // namespace

long believed_number(std::string_view text) {
    if (text.empty()) {
        return -1;
    }
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        // `value` is at most 1,000,000 before this step, so at most 10,000,009 after it, which
        // fits even a 32-bit long.
        value = value * 10 + (c - '0');
        if (value > most_believed_number) {
            return -1;  // checked at every digit, so the sum never overflows
        }
    }
    return value;
}

std::string through_tmux(std::string_view sequence) {
    std::string wrapped = "\x1bPtmux;";
    for (const char c : sequence) {
        if (c == '\x1b') {
            wrapped += '\x1b';
        }
        wrapped += c;
    }
    wrapped += "\x1b\\";
    return wrapped;
}

// Fields are set only for answers found and `rest` is only added to, so a caller reading the same
// bytes again must first empty both, as ask() does.
bool read_answers(std::string_view bytes, TerminalAnswers& answers, std::string& rest,
                  bool cursor_asked) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // An ESC that is the last byte so far counts as a key here. If it was the start of an
        // answer, ask() reads everything again from the beginning when more bytes come, and then
        // it is recognised.
        if (bytes[at] != '\x1b' || at + 1 >= bytes.size()) {
            rest += bytes[at++];
            continue;
        }
        if (bytes[at + 1] == 'P') {
            // A version: DCS > | name(version) ST.
            const std::size_t end = bytes.find("\x1b\\", at + 2);
            if (end == std::string_view::npos) {
                // The unfinished tail is not put in `rest`, so half an answer is not taken for
                // typing.
                return answers.answered;  // not whole yet
            }
            const std::string_view body = bytes.substr(at + 2, end - at - 2);
            // A DCS that is not a version is skipped whole and does not reach `rest`.
            if (body.substr(0, 2) == ">|") {
                answers.version = std::string(body.substr(2));
            }
            at = end + 2;
            continue;
        }
        if (bytes[at + 1] != '[') {
            rest += bytes[at++];
            continue;
        }
        std::size_t end = at + 2;
        // Digits, ';' and '?' all lie below 0x40, so the search runs over the parameters and stops
        // at the letter that names the answer: at 't' in ESC [ 8;24;80 t.
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) {
            ++end;
        }
        if (end == bytes.size()) {
            return answers.answered;
        }
        const std::string_view parameters = bytes.substr(at + 2, end - at - 2);
        const char final_byte = bytes[end];
        if (final_byte == 'c' && !parameters.empty() && parameters[0] == '?') {
            const std::vector<int> attributes = numbers(parameters.substr(1));
            answers.answered = true;  // even with numbers past belief: the answer came
            // The first number is the terminal's class; the rest are what it can do.
            for (std::size_t i = 1; i < attributes.size(); ++i) {
                // "?62;4;22" sets this through its second number, while "?4" alone does not.
                answers.sixel = answers.sixel || attributes[i] == 4;
            }
        } else if (final_byte == 'S' && !parameters.empty() && parameters[0] == '?') {
            read_graphics(parameters.substr(1), answers);
        } else if (final_byte == 't' && !parameters.empty() && parameters[0] != '?') {
            read_window(parameters, answers);
        } else if (final_byte == 'R' && cursor_asked &&
                   parameters.find(';') != std::string_view::npos) {
            const std::vector<int> place = numbers(parameters);
            // A report that is not two numbers above 0 is dropped: it changes no field and is not
            // handed on as a key either.
            if (place.size() == 2 && place[0] > 0 && place[1] > 0) {
                answers.cursor_row = place[0];
                answers.cursor_column = place[1];
            }
        } else {
            rest.append(bytes.substr(at, end + 1 - at));  // a key's sequence
        }
        at = end + 1;
    }
    return answers.answered;
}

void ask(int input, int output, std::string_view questions, TerminalAnswers& answers,
         std::string& typed, std::chrono::milliseconds timeout, bool through_multiplexer) {
    const std::string sent = through_multiplexer ? through_tmux(questions) : std::string(questions);
    // When the questions could not be written, there is nothing to wait for: `answers` and `typed`
    // stay as they were.
    if (write_with_way_out(output, sent.data(), sent.size(), [] { return true; }) != 0) {
        return;
    }
    const bool cursor_asked = questions.find(cursor_question) != std::string_view::npos;
    using Clock = std::chrono::steady_clock;
    // One deadline for the whole set: each pass polls only for the time left, so bytes trickling
    // in cannot stretch the wait.
    const Clock::time_point until = Clock::now() + timeout;
    std::string received;
    TerminalAnswers these;
    std::string rest;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        pollfd watched{input, POLLIN, 0};
        // poll() takes a negative timeout as "wait for ever", so once the time is up it is not
        // called at all and 0 stands for a timeout.
        const int ready =
            left.count() <= 0 ? 0 : ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;  // a resize or a stop request; the answers are still to come
        }
        if (ready <= 0) {
            break;
        }
        char bytes[512];
        const ssize_t count = ::read(input, bytes, sizeof bytes);
        if (count <= 0) {
            break;
        }
        received.append(bytes, static_cast<std::size_t>(count));
        // An answer may be split between two reads, such as ESC [ ?62 and then ;4c, so all bytes
        // received are read anew each time. Without the clearing, keys found in an earlier pass
        // would be in `rest` twice.
        these = {};
        rest.clear();
        if (read_answers(received, these, rest, cursor_asked)) {
            break;
        }
    }
    // Every way out of the loop comes here, so answers that arrived before a timeout still count
    // although the device attributes did not follow.
    these = {};
    rest.clear();
    read_answers(received, these, rest, cursor_asked);
    // Added, not assigned: keys caught during earlier questions stay in front, in the order typed.
    typed += rest;
    // From here on only what this set brought is merged in. A later set that says nothing about
    // the version or a size leaves the earlier value alone, as the sixel questions do with what
    // the first set found.
    answers.answered = answers.answered || these.answered;
    answers.sixel = answers.sixel || these.sixel;
    if (!these.version.empty()) {
        answers.version = these.version;
    }
    if (these.colour_registers > 0) {
        answers.colour_registers = these.colour_registers;
    }
    if (these.graphic_width > 0 && these.graphic_height > 0) {
        answers.graphic_width = these.graphic_width;
        answers.graphic_height = these.graphic_height;
    }
    // Width and height are replaced together or not at all, so a pair never mixes two reports.
    const auto take = [](int from_width, int from_height, int& width, int& height) {
        if (from_width > 0 && from_height > 0) {
            width = from_width;
            height = from_height;
        }
    };
    take(these.cell_width_px, these.cell_height_px, answers.cell_width_px, answers.cell_height_px);
    take(these.text_width_px, these.text_height_px, answers.text_width_px, answers.text_height_px);
    take(these.columns, these.rows, answers.columns, answers.rows);
    take(these.cursor_column, these.cursor_row, answers.cursor_column, answers.cursor_row);
}

TerminalAnswers ask_terminal(int input, int output, std::string& typed, bool cells_unknown,
                             std::chrono::milliseconds timeout) {
    TerminalAnswers answers;
    std::string questions(version_question);
    if (cells_unknown) {
        questions += cell_questions;
    }
    // This must come last: ask() stops reading at the answer to it, and sizes asked for after it
    // could be left unread in the input and later be taken for keys.
    questions += attributes_question;
    ask(input, output, questions, answers, typed, timeout);
    if (answers.sixel) {
        // This second set has a timeout of its own, so with the default of 300 ms the two waits
        // can add up to about 600 ms.
        ask(input, output, sixel_questions, answers, typed, timeout);
    }
    return answers;
}
