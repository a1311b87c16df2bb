// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal as a live display: keys read and decoded, the newest picture drawn whenever the
// terminal has taken the last one (so a slow terminal shows fewer pictures instead of a
// backlog), and the terminal handed back exactly as it was.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/live/live_display.h"
#include "host/options.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/raw_mode.h"
#include "host/terminal/renderer.h"

class TerminalDisplay final : public LiveDisplay {
  public:
    // Takes the terminal on standard input and output over; throws when it cannot.
    explicit TerminalDisplay(const Options& options);

    UserRequests take_events(const Waiting& waiting, KeyQueue& keys) override;
    bool show(const StoredPicture& picture) override;
    void hand_back() override;
    void suspend() override;
    bool hang_up_ends_the_show() const override { return true; }

    // One line for the user once the terminal is theirs again, or nothing.
    std::string note_after_leaving() const { return renderer_->note_after_leaving(); }

  private:
    using Clock = std::chrono::steady_clock;

    void read_keys(KeyQueue& keys);
    int poll_timeout_ms(std::chrono::milliseconds longest) const;

    std::unique_ptr<Renderer> renderer_;
    std::optional<RawMode> raw_mode_;
    KeyDecoder decoder_;
    bool keys_gone_ = false;
    Clock::time_point last_byte_ = Clock::now();
    std::string out_;
    std::vector<std::uint8_t> early_keys_;
};
