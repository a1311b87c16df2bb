// SPDX-License-Identifier: GPL-2.0-or-later
// The headless presenter: every picture to a recording, as fast as they are made.
#pragma once

#include <cstdint>
#include <memory>

#include "host/key_delivery.h"
#include "host/recorder/picture_sink.h"
#include "host/recorder/progress_bar.h"
#include "platform/emulated/presenter.h"

class Recorder final : public Presenter {
  public:
    // Stops with RunStopped at the next picture once Ctrl+C or SIGTERM came. `progress`
    // follows the pictures the sink has encoded until the recorder goes.
    Recorder(std::unique_ptr<PictureSink> sink, FrameLimit limit, ProgressBar* progress = nullptr);
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder() override;

    void retrace(const Picture& picture, Keyboard& keyboard) override;
    void finish() override;

  private:
    std::unique_ptr<PictureSink> sink_;
    FrameLimit limit_;
    ProgressBar* progress_;
    std::uint64_t pictures_recorded_ = 0;
};
