// --frames N: the keyboard port reads 1 (Esc pressed) from frame N's sample on, so exactly N
// frames of the loop run before the fade.
#pragma once

#include <cstdint>

#include "platform/emulated/presenter.h"

class FrameLimit {
  public:
    explicit FrameLimit(std::uint64_t loop_frames) : loop_frames_(loop_frames) {}

    // Frame N's key sample follows retrace N, so Esc is pressed at that retrace.
    void at_retrace(const Picture& picture, Keyboard& keyboard) const {
        if (picture.number == loop_frames_) {
            keyboard.send(scan_code_escape);
        }
    }

  private:
    std::uint64_t loop_frames_;
};
