// SPDX-License-Identifier: GPL-2.0-or-later
// The triple buffer between the intro's thread and the display's.
#include "host/live/picture_mailbox.h"

#include <algorithm>
#include <utility>

std::unique_ptr<PictureMailbox::Recent> PictureMailbox::make_recent() {
    auto recent = std::make_unique<Recent>();
    for (std::size_t i = 0; i < kept; ++i) {
        recent->ring[i] = &recent->buffers[i];
    }
    recent->spare = &recent->buffers[kept];
    return recent;
}

void PictureMailbox::publish(const Picture& picture) {
    writing_->assign(picture);        // only this thread touches the writing buffer
    recent_->spare->assign(picture);  // nor the spare one
    {
        const std::lock_guard lock(mutex_);
        std::swap(writing_, middle_);
        fresh_ = true;
        std::swap(recent_->spare, recent_->ring[published_ % kept]);
        ++published_;
    }
    arrived_.notify_one();
}

const StoredPicture* PictureMailbox::take_newest() {
    const std::lock_guard lock(mutex_);
    if (!fresh_) {
        return nullptr;
    }
    std::swap(reading_, middle_);
    fresh_ = false;
    return reading_;
}

const StoredPicture* PictureMailbox::wait_newest(std::chrono::steady_clock::duration timeout) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [this] { return fresh_ || closed_; });
    if (!fresh_) {
        return nullptr;
    }
    std::swap(reading_, middle_);
    fresh_ = false;
    return reading_;
}

void PictureMailbox::take_recent(PictureHistory& history) {
    const std::lock_guard lock(mutex_);
    for (std::uint64_t at = std::max(taken_recent_, published_ < kept ? 0 : published_ - kept);
         at < published_; ++at) {
        history.add(*recent_->ring[at % kept]);
    }
    taken_recent_ = published_;
}

void PictureMailbox::close() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    arrived_.notify_all();
}

bool PictureMailbox::closed() const {
    const std::lock_guard lock(mutex_);
    return closed_;
}
