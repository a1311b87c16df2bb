// SPDX-License-Identifier: GPL-2.0-or-later
// What the emulated PC hands to whoever shows or records its display, once per retrace.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "platform/platform.h"

// One picture: the frame buffer and the DAC exactly as they stood when the retrace began.
struct Picture {
    std::uint64_t number = 0;  // 1 for the first retrace
    std::span<const std::uint8_t, frame_buffer_size> pixels;
    std::span<const std::uint8_t, dac_components> dac;  // 6-bit components, R, G, B per entry
    std::uint64_t dac_version = 0;  // changes whenever any DAC entry was written
};

// A picture kept beyond its retrace: for another thread to show, or to encode later.
struct StoredPicture {
    std::uint64_t number = 0;  // 0: no picture yet
    std::array<std::uint8_t, frame_buffer_size> pixels{};
    std::array<std::uint8_t, dac_components> dac{};
    std::uint64_t dac_version = 0;

    void assign(const Picture& picture) {
        number = picture.number;
        std::copy(picture.pixels.begin(), picture.pixels.end(), pixels.begin());
        std::copy(picture.dac.begin(), picture.dac.end(), dac.begin());
        dac_version = picture.dac_version;
    }

    Picture view() const {
        return {.number = number, .pixels = pixels, .dac = dac, .dac_version = dac_version};
    }
};

// The keyboard side of the keyboard controller: a presenter types into it at a retrace.
class Keyboard {
  public:
    virtual ~Keyboard() = default;
    // One byte as the keyboard sends it: make code on press, make code + 128 on release.
    virtual void send(std::uint8_t scan_code) = 0;
};

class Presenter {
  public:
    virtual ~Presenter() = default;

    // Called at the start of every vertical retrace; may wait here to pace the display, and
    // sends whatever the user typed since the last one.
    virtual void retrace(const Picture& picture, Keyboard& keyboard) = 0;

    // The intro switched video modes (13h at start, 03h before the credit).
    virtual void video_mode_changed(std::uint8_t mode) { (void)mode; }

    // The program is ending normally: complete and close whatever is being written.
    virtual void finish() {}
};
