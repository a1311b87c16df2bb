// SPDX-License-Identifier: GPL-2.0-or-later
// Hands the newest picture from the thread that runs the intro to the thread that shows it,
// without either waiting for the other: three buffers, the middle one swapped under a lock.
// Pictures the display had no time for are overwritten, never queued. For a display that shows
// the light of each refresh's span, it also keeps the last few pictures, however many came.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "host/live/picture_history.h"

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

    // Consumer side: copies every picture published since the last call into `history`, oldest
    // first (of a longer run only the newest PictureHistory::kept). Independent of take_newest.
    void take_recent(PictureHistory& history);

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

    // The recent pictures: the newest in ring_[(published_ - 1) % kept]. The producer fills the
    // spare one outside the lock and swaps it in.
    static constexpr std::size_t kept = PictureHistory::kept;
    struct Recent {
        std::array<StoredPicture, kept + 1> buffers{};
        std::array<StoredPicture*, kept> ring{};
        StoredPicture* spare = nullptr;
    };
    std::unique_ptr<Recent> recent_ = make_recent();
    std::uint64_t published_ = 0;
    std::uint64_t taken_recent_ = 0;
    static std::unique_ptr<Recent> make_recent();
};
