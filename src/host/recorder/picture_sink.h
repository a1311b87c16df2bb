// One format's writer: takes every picture in order, and completes the file at the end.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/emulated/presenter.h"

class PictureSink {
  public:
    virtual ~PictureSink() = default;  // without finish(): the recording is abandoned, no file
    virtual void add(const Picture& picture) = 0;
    // All pictures were added: write what remains and put the file in place.
    virtual void finish() = 0;

    // The pictures the encoder has finished so far, for the progress bar; read from any thread.
    std::uint64_t pictures_encoded() const { return encoded_.load(std::memory_order_relaxed); }

  protected:
    // Called by the sink, on whichever thread finished the work, once a picture is encoded.
    void picture_encoded(std::uint64_t count = 1) const {
        encoded_.fetch_add(count, std::memory_order_relaxed);
    }

  private:
    mutable std::atomic<std::uint64_t> encoded_{0};
};
