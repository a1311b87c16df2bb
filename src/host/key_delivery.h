// SPDX-License-Identifier: GPL-2.0-or-later
// What reaches the keyboard at a retrace, the same for every presenter: the keys typed since the
// last one, and Esc from the frame --frames names.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/emulated/presenter.h"

// --frames N: the keyboard port reads 1 (Esc pressed) from frame N's sample on, so exactly N
// frames of the loop run before the fade.
class FrameLimit {
  public:
    explicit FrameLimit(std::uint64_t loop_frames) : loop_frames_(loop_frames) {}

    // Frame N's key sample follows retrace N, so Esc is pressed at that retrace.
    bool presses_escape_at(const Picture& picture) const { return picture.number == loop_frames_; }

  private:
    std::uint64_t loop_frames_;
};

// One retrace's keys to the keyboard. The bytes typed since the last retrace go as typed, except
// that Esc's last press or release goes last, alone, so another key that came in the same frame
// cannot hide it; a tap of Esc within one frame still ends on its release, as on the PC. Then
// the limit's Esc, so that nothing typed in the frame --frames names keeps the fade from
// starting.
void deliver_keys(const Picture& picture, std::span<const std::uint8_t> typed,
                  const std::optional<FrameLimit>& limit, Keyboard& keyboard);
