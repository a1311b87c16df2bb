// SPDX-License-Identifier: GPL-2.0-or-later
// Keys in, pictures out, and the terminal as it was when the run ends or is stopped.
#include "host/terminal/terminal_display.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <utility>

#include "host/interrupt_requests.h"
#include "host/terminal/kitty_renderer.h"
#include "host/terminal/sixel_renderer.h"
#include "host/terminal/symbols_renderer.h"
#include "host/terminal/tmux_client.h"

namespace {

std::unique_ptr<Renderer> make_renderer(const Drawing& drawing) {
    switch (drawing.mode) {
        case TerminalMode::kitty:
            return std::make_unique<KittyRenderer>();
        case TerminalMode::sixel:
            return std::make_unique<SixelRenderer>(drawing.sixel);
        default:
            return std::make_unique<SymbolsRenderer>(drawing.depth, drawing.symbols);
    }
}

// Whether a picture could go through tmux for this mode.
bool could_pass_through(TerminalMode requested) {
    return requested == TerminalMode::automatic || requested == TerminalMode::sixel ||
           requested == TerminalMode::kitty;
}

}  // namespace

TerminalDisplay::TerminalDisplay(const Options& options) {
    raw_mode_.emplace(STDIN_FILENO, STDOUT_FILENO);
    // The terminal is asked only once it is raw, so that its answers are not shown.
    const std::vector<std::string> environment = process_environment();
    TerminalAnswers answers;
    TerminalAnswers outside;
    if (const int answers_from = raw_mode_->answers_from(); answers_from >= 0) {
        const bool cells_unknown = raw_mode_->geometry().cell_width_px == 0;
        if (worth_asking(options.terminal_mode) || cells_unknown) {
            answers = ask_terminal(answers_from, STDOUT_FILENO, typed_, cells_unknown);
        }
        if (inside_tmux(environment, answers) && could_pass_through(options.terminal_mode)) {
            // Through to the terminal outside, where tmux allows it: nothing comes back where
            // it does not.
            ask(answers_from, STDOUT_FILENO,
                std::string(version_question) + std::string(cell_questions) +
                    std::string(attributes_question),
                outside, typed_, answer_timeout, true);
            if (outside.sixel) {
                ask(answers_from, STDOUT_FILENO, sixel_questions, outside, typed_, answer_timeout,
                    true);
            }
        }
    }
    drawing_ = choose_drawing(options.terminal_mode, environment, answers, outside);
    answers_ = drawing_.through_tmux ? outside : answers;
    renderer_ = make_renderer(drawing_);
    refit();
}

void TerminalDisplay::ask_pane_place() {
    const int answers_from = raw_mode_->answers_from();
    if (answers_from < 0) {
        return;
    }
    // The pane's cursor home first, and tmux's own answer waited for, so that tmux has put the
    // outside terminal's cursor there by the time it is asked where that is.
    TerminalAnswers pane;
    ask(answers_from, STDOUT_FILENO, std::string("\x1b[H") + std::string(attributes_question), pane,
        typed_);
    TerminalAnswers place;
    ask(answers_from, STDOUT_FILENO,
        std::string(cursor_question) + std::string(attributes_question), place, typed_,
        answer_timeout, true);
    answers_.cursor_column = place.cursor_column;
    answers_.cursor_row = place.cursor_row;
}

void TerminalDisplay::refit() {
    if (drawing_.through_tmux) {
        ask_pane_place();
    }
    TerminalGeometry geometry =
        measured_geometry(raw_mode_->geometry(), answers_, drawing_.through_tmux);
    geometry.through_tmux = drawing_.through_tmux;
    geometry.origin_column = std::max(0, answers_.cursor_column - 1);
    geometry.origin_row = std::max(0, answers_.cursor_row - 1);
    renderer_->resize(geometry);
}

std::vector<std::string> TerminalDisplay::notes_after_leaving() const {
    std::vector<std::string> notes;
    if (drawing_.passthrough_refused) {
        notes.emplace_back(
            "inside tmux the picture was drawn in symbols; if the terminal outside draws sixel "
            "or kitty pictures, `tmux set -g allow-passthrough on` lets them through");
    }
    if (std::string note = renderer_->note_after_leaving(); !note.empty()) {
        notes.push_back(std::move(note));
    }
    return notes;
}

int TerminalDisplay::poll_timeout_ms(std::chrono::milliseconds longest) const {
    if (!decoder_.waiting()) {
        return static_cast<int>(longest.count());
    }
    const auto since =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_byte_);
    return std::max(0, KeyDecoder::lone_escape_ms - static_cast<int>(since.count()));
}

void TerminalDisplay::read_keys(KeyQueue& keys) {
    std::uint8_t bytes[256];
    const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) {
        keys_gone_ = true;  // the keyboard hung up; no more keys, and no more polling for them
        return;
    }
    if (count < 0) {
        return;
    }
    last_byte_ = Clock::now();
    for (ssize_t at = 0; at < count; ++at) {
        keys.type(decoder_.feed(bytes[at]));
    }
}

UserRequests TerminalDisplay::take_events(const Waiting& waiting, KeyQueue& keys) {
    for (const char byte : typed_) {
        keys.type(decoder_.feed(static_cast<std::uint8_t>(byte)));  // typed while answering
    }
    typed_.clear();
    pollfd watched[2] = {{waiting.wake_descriptor, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const nfds_t count = raw_mode_->reads_keys() && !keys_gone_ ? 2 : 1;
    const int ready = ::poll(watched, count, poll_timeout_ms(waiting.timeout));
    if (ready > 0 && count == 2 && (watched[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        read_keys(keys);
    }
    if (decoder_.waiting() && poll_timeout_ms(waiting.timeout) == 0) {
        keys.type(decoder_.pause());
    }
    if (take_resize()) {
        refit();
    }
    return {};
}

bool TerminalDisplay::show(const StoredPicture& picture) {
    out_.clear();
    renderer_->draw(picture, out_);
    // A stalled terminal is waited for until a second interrupt, or not at all after a hang-up.
    const bool written = raw_mode_->write_all(out_, give_up_waiting);
    if (written && renderer_->erased_outside_the_pane()) {
        redraw_tmux_clients();  // what the erasing took from the panes beside
    }
    return written;
}

void TerminalDisplay::suspend() {
    raw_mode_->suspend();
    if (give_up_waiting()) {
        // Told to end while the terminal was handed back (it may have taken nothing): stopped
        // now, the program could not end, not even by the last resort.
        return;
    }
    ::raise(SIGSTOP);  // the stop the shell asked for, now that the terminal is the shell's
    raw_mode_->resume();
    refit();  // the whole picture again
}

void TerminalDisplay::hand_back() {
    if (!raw_mode_) {
        return;
    }
    std::string farewell;
    renderer_->clean_up(farewell);

    try {
        raw_mode_->restore(farewell);
    } catch (...) {
        raw_mode_.reset();
        throw;
    }
    raw_mode_.reset();
}
