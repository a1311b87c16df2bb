// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal as a live display: keys read and decoded, the newest picture drawn whenever the
// terminal has taken the last one (so a slow terminal shows fewer pictures instead of a
// backlog), and the terminal handed back exactly as it was.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/live/live_display.h"
#include "host/options.h"
#include "host/terminal/detection.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/raw_mode.h"
#include "host/terminal/renderer.h"
#include "host/terminal/terminal_answers.h"

class TerminalDisplay final : public LiveDisplay {
  public:
    // Takes the terminal on standard input and output over; throws when it cannot.
    explicit TerminalDisplay(const Options& options);

    UserRequests take_events(const Waiting& waiting, KeyQueue& keys) override;
    bool show(const StoredPicture& picture) override;
    void hand_back() override;
    void suspend() override;
    bool hang_up_ends_the_show() const override { return true; }

    // The lines for the user once the terminal is theirs again, if any.
    std::vector<std::string> notes_after_leaving() const;

  private:
    using Clock = std::chrono::steady_clock;

    // The pane's size with the cells' size and, through tmux, its place outside; the picture
    // drawn whole again for it.
    void refit();
    // Where the pane's top-left cell is on the terminal outside tmux, asked through it.
    void ask_pane_place();
    void read_keys(KeyQueue& keys);
    int poll_timeout_ms(std::chrono::milliseconds longest) const;

    std::unique_ptr<Renderer> renderer_;
    std::optional<RawMode> raw_mode_;
    Drawing drawing_;
    TerminalAnswers answers_;  // of the terminal that draws: the one outside tmux through it
    std::string typed_;        // keys typed while the terminal was answering
    KeyDecoder decoder_;
    bool keys_gone_ = false;
    Clock::time_point last_byte_ = Clock::now();
    std::string out_;
};
