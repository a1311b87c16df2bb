// SPDX-License-Identifier: GPL-2.0-or-later
// One format's writer: takes every picture in order, and completes the file at the end.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "host/recorder/work_queue.h"
#include "platform/emulated/presenter.h"

struct SpanFrame;

class PictureSink {
  public:
    virtual ~PictureSink() = default;  // without finish(): the recording is abandoned, no file
    virtual void add(const Picture& picture) = 0;
    // A frame at the recording's own rate (--fps), from the rate stage (frame_rate.h): only the
    // sinks of the formats that take a rate are given them, instead of pictures.
    virtual void add_frame(std::shared_ptr<const SpanFrame> frame);
    // All pictures were added: write what remains and put the file in place.
    virtual void finish() = 0;

    // The pictures the encoder has finished so far, for the progress bar; read from any thread.
    // At a rate, frames.
    virtual std::uint64_t pictures_encoded() const {
        return encoded_.load(std::memory_order_relaxed);
    }

  protected:
    // Called by the sink, on whichever thread finished the work, once a picture is encoded.
    void picture_encoded(std::uint64_t count = 1) const {
        encoded_.fetch_add(count, std::memory_order_relaxed);
    }

    // Hands `encode` a copy of `picture` on one of `queue`'s workers (the intro draws its next
    // picture over the one it showed meanwhile), then counts `pictures` as encoded.
    template <typename Encode>
    void encode_on(WorkQueue& queue, const Picture& picture, Encode encode,
                   std::uint64_t pictures = 1) {
        auto held = std::make_shared<StoredPicture>();
        held->assign(picture);
        queue.submit([this, held, encode = std::move(encode), pictures] {
            encode(*held);
            picture_encoded(pictures);
        });
    }

  private:
    mutable std::atomic<std::uint64_t> encoded_{0};
};
