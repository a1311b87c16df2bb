// SPDX-License-Identifier: GPL-2.0-or-later
// Keys in, pictures out, and the terminal as it was when the run ends or is stopped.
#include "host/terminal/terminal_display.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include "host/interrupt_requests.h"
#include "host/terminal/detection.h"
#include "host/terminal/kitty_renderer.h"
#include "host/terminal/sixel_renderer.h"
#include "host/terminal/symbols_renderer.h"
#include "host/terminal/terminal_answers.h"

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

}  // namespace

TerminalDisplay::TerminalDisplay(const Options& options) {
    raw_mode_.emplace(STDIN_FILENO, STDOUT_FILENO);
    // The terminal is asked only once it is raw, so that its answers are not shown.
    TerminalAnswers answers;
    std::string typed;
    if (const int answers_from = raw_mode_->answers_from();
        answers_from >= 0 && worth_asking(options.terminal_mode)) {
        answers = ask_terminal(answers_from, STDOUT_FILENO, typed);
    }
    renderer_ =
        make_renderer(choose_drawing(options.terminal_mode, process_environment(), answers));
    renderer_->resize(raw_mode_->geometry());
    for (const char byte : typed) {
        early_keys_.push_back(static_cast<std::uint8_t>(byte));
    }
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
    for (const std::uint8_t byte : early_keys_) {
        keys.type(decoder_.feed(byte));  // typed while the terminal was answering
    }
    early_keys_.clear();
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
        renderer_->resize(raw_mode_->geometry());
    }
    return {};
}

bool TerminalDisplay::show(const StoredPicture& picture) {
    out_.clear();
    renderer_->draw(picture, out_);
    // A stalled terminal is waited for until a second interrupt, or not at all after a hang-up.
    return raw_mode_->write_all(out_, give_up_waiting);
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
    renderer_->resize(raw_mode_->geometry());  // the whole picture again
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
