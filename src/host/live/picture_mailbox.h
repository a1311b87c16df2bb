// SPDX-License-Identifier: GPL-2.0-or-later
// Hands the newest picture from the thread that runs the intro to the thread that shows it,
// without either waiting for the other: three buffers, the middle one swapped under a lock.
// Pictures the display had no time for are overwritten, never queued.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/emulated/presenter.h"

class PictureMailbox {
  public:
    // Producer side: copies the picture in.
    void publish(const Picture& picture);

    // Consumer side: the newest picture if one came since the last take, else nullptr. The
    // pointer stays valid until the next take.
    const StoredPicture* take_newest();

    // Like take_newest, but waits up to `timeout` for a new picture to arrive.
    const StoredPicture* wait_newest(std::chrono::steady_clock::duration timeout);

    // Producer side: no more pictures will come; wakes a waiting consumer.
    void close();
    bool closed() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::array<StoredPicture, 3> buffers_{};
    StoredPicture* writing_ = &buffers_[0];
    StoredPicture* middle_ = &buffers_[1];
    StoredPicture* reading_ = &buffers_[2];
    bool fresh_ = false;
    bool closed_ = false;
};
