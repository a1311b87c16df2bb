// SPDX-License-Identifier: GPL-2.0-or-later
// The last few pictures on the display's side, found by number: a refresh that shows the light
// of its span needs every picture that was on the VGA screen during it, not only the newest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/emulated/presenter.h"

class PictureHistory {
  public:
    // A refresh of 24 Hz spans fewer than four pictures; the rest is for a display that is late.
    static constexpr std::size_t kept = 8;

    // Keeps a copy of `picture`, the oldest kept one making room; pictures come in order.
    void add(const StoredPicture& picture) {
        StoredPicture& slot = slots_[added_ % kept];
        slot = picture;
        ++added_;
    }

    // The picture numbered `number` if it is still kept, else nullptr.
    const StoredPicture* find(std::uint64_t number) const {
        for (const StoredPicture& picture : slots_) {
            if (picture.number == number && number != 0) {
                return &picture;
            }
        }
        return nullptr;
    }

    // The newest picture kept, or nullptr before the first.
    const StoredPicture* newest() const {
        return added_ == 0 ? nullptr : &slots_[(added_ - 1) % kept];
    }

    void clear() {
        slots_ = {};
        added_ = 0;
    }

  private:
    std::array<StoredPicture, kept> slots_{};
    std::uint64_t added_ = 0;
};
