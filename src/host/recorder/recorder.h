// The headless presenter: every picture as a numbered PNG file, as fast as they are made.
#pragma once

#include <cstdint>

#include "host/frame_limit.h"
#include "host/recorder/file_pattern.h"
#include "platform/emulated/presenter.h"

class Recorder final : public Presenter {
  public:
    // Stops with a RecordError at the next picture once Ctrl+C or SIGTERM came.
    Recorder(FilePattern pattern, FrameLimit limit);

    void retrace(const Picture& picture, Keyboard& keyboard) override;

    std::uint64_t pictures_written() const { return pictures_written_; }

  private:
    FilePattern pattern_;
    FrameLimit limit_;
    std::uint64_t pictures_written_ = 0;
};
