// One format's writer: takes every picture in order, and completes the file at the end.
#pragma once

#include <array>
#include <cstdint>

#include "platform/emulated/presenter.h"

class PictureSink {
  public:
    virtual ~PictureSink() = default;  // without finish(): the recording is abandoned, no file
    virtual void add(const Picture& picture) = 0;
    // All pictures were added: write what remains and put the file in place.
    virtual void finish() = 0;
};

// A picture that outlives the retrace, for encoding on another thread or later.
struct HeldPicture {
    std::uint64_t number = 0;
    std::array<std::uint8_t, frame_buffer_size> pixels{};
    std::array<std::uint8_t, dac_components> dac{};
    std::uint64_t dac_version = 0;

    void hold(const Picture& picture);
    Picture view() const;
};
