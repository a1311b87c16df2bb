// What reaches the keyboard at a retrace, the same for every presenter: the keys typed since the
// last one, and Esc from the frame --frames names.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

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

// The bytes typed since the last retrace in the order they go to the keyboard: as typed, except
// that Esc's last press or release goes last, alone, so another key that came in the same frame
// cannot hide it. A tap of Esc within one frame still ends on its release, as on the PC.
std::vector<std::uint8_t> delivery_order(std::vector<std::uint8_t> typed);

// One retrace's keys to the keyboard: `typed` in delivery order, then the limit's Esc, so that
// nothing typed in the frame --frames names can keep the fade from starting.
void deliver_keys(const Picture& picture, std::vector<std::uint8_t> typed,
                  const std::optional<FrameLimit>& limit, Keyboard& keyboard);
