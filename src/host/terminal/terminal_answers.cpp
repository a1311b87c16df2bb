// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal's answers to device attributes (CSI c), its version (CSI > q) and its graphics
// limits (XTSMGRAPHICS, CSI ? Pi ; 1 S), told apart from the keys typed meanwhile.
#include "host/terminal/terminal_answers.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "host/output.h"

namespace {

// Sends the terminal one or two rounds of questions and sorts what comes back into answers and
// typed bytes. ask_terminal runs the first round, and the second only if the answers so far report
// sixels. Each round goes through ask, which gathers bytes until read_answers finds the device
// attributes, the time runs out or reading fails. read_answers keeps no position between calls, so
// ask hands it everything received in the round each time, with emptied results. Bytes that are no
// answer reach the caller through `typed`, in the order they came.
std::vector<int> numbers(std::string_view parameters) {
    // Starting with one zero means the result is never empty, and an empty field counts as 0:
    // "1;;4" gives 1, 0, 4.
    std::vector<int> values{0};
    for (const char c : parameters) {
        if (c == ';') {
            values.push_back(0);
        } else if (c >= '0' && c <= '9') {
            values.back() = values.back() * 10 + (c - '0');
        }
    }
    return values;
}

// An answer to a graphics question: "? item ; status ; values S".
void read_graphics(std::string_view parameters, TerminalAnswers& answers) {
    const std::vector<int> values = numbers(parameters);
    // A usable answer has an item, status 0 and at least one value: "1;0;256" sets
    // colour_registers to 256, and "2;0;800;600" sets the width and height. Anything else leaves
    // the fields as they were.
    if (values.size() < 3 || values[1] != 0) {
        return;  // refused or not known
    }
    if (values[0] == 1) {
        answers.colour_registers = values[2];
    } else if (values[0] == 2 && values.size() >= 4) {
        answers.graphic_width = values[2];
        answers.graphic_height = values[3];
    }
}

}  // namespace

bool read_answers(std::string_view bytes, TerminalAnswers& answers, std::string& rest) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // An escape that is the last byte counts as typed for now. If the rest of its sequence
        // arrives later, ask parses again from the start with `rest` emptied, so the escape is not
        // passed on twice.
        if (bytes[at] != '\x1b' || at + 1 >= bytes.size()) {
            rest += bytes[at++];
            continue;
        }
        if (bytes[at + 1] == 'P') {
            // A version: DCS > | name(version) ST.
            const std::size_t end = bytes.find("\x1b\\", at + 2);
            if (end == std::string_view::npos) {
                return answers.answered;  // not whole yet
            }
            const std::string_view body = bytes.substr(at + 2, end - at - 2);
            if (body.substr(0, 2) == ">|") {
                answers.version = std::string(body.substr(2));
            }
            at = end + 2;
            continue;
        }
        if (bytes[at + 1] != '[') {
            // Only the escape is passed on here; the next turn of the loop looks at the byte after
            // it, so ESC O A reaches `rest` unchanged.
            rest += bytes[at++];
            continue;
        }
        std::size_t end = at + 2;
        // The first byte from 0x40 to 0x7E ends the sequence; digits, ';' and '?' all lie below
        // that range.
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) {
            ++end;
        }
        if (end == bytes.size()) {
            return answers.answered;
        }
        const std::string_view parameters = bytes.substr(at + 2, end - at - 2);
        const char final_byte = bytes[end];
        // The '?' separates answers from keys that end in the same letter: xterm's Shift+F4 sends
        // CSI 1;2S, which has no '?' and so goes to `rest`.
        if (final_byte == 'c' && !parameters.empty() && parameters[0] == '?') {
            const std::vector<int> attributes = numbers(parameters.substr(1));
            answers.answered = true;
            // The first number is the terminal's class; the rest are what it can do.
            for (std::size_t i = 1; i < attributes.size(); ++i) {
                // For "?62;4;22" the loop looks at 4 and 22, and the 4 sets sixel.
                answers.sixel = answers.sixel || attributes[i] == 4;
            }
        } else if (final_byte == 'S' && !parameters.empty() && parameters[0] == '?') {
            read_graphics(parameters.substr(1), answers);
        } else {
            rest.append(bytes.substr(at, end + 1 - at));  // a key's sequence
        }
        at = end + 1;
    }
    return answers.answered;
}

namespace {

// One set of questions, answered into `answers`.
void ask(int input, int output, std::string_view questions, TerminalAnswers& answers,
         std::string& typed, std::chrono::milliseconds timeout) {
    if (write_with_way_out(output, questions.data(), questions.size(), [] { return true; }) != 0) {
        return;
    }
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole round, so neither typed keys nor interrupted polls extend the
    // wait.
    const Clock::time_point until = Clock::now() + timeout;
    std::string received;
    TerminalAnswers these;
    std::string rest;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        pollfd watched{input, POLLIN, 0};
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
        // Starting afresh lets a sequence split between two reads be recognised once its end is
        // in, without repeating earlier typed bytes in `rest`.
        these = {};
        rest.clear();
        if (read_answers(received, these, rest)) {
            break;
        }
    }
    these = {};
    rest.clear();
    read_answers(received, these, rest);
    typed += rest;
    // Merged rather than assigned, so that a second round that brings no version or times out does
    // not erase what the first one found.
    answers.answered = answers.answered || these.answered;
    answers.sixel = answers.sixel || these.sixel;
    if (!these.version.empty()) {
        answers.version = these.version;
    }
    if (these.colour_registers > 0) {
        answers.colour_registers = these.colour_registers;
    }
    if (these.graphic_width > 0) {
        answers.graphic_width = these.graphic_width;
        answers.graphic_height = these.graphic_height;
    }
}

}  // namespace

TerminalAnswers ask_terminal(int input, int output, std::string& typed,
                             std::chrono::milliseconds timeout) {
    TerminalAnswers answers;
    ask(input, output, first_questions, answers, typed, timeout);
    if (answers.sixel) {
        ask(input, output, sixel_questions, answers, typed, timeout);
    }
    return answers;
}
