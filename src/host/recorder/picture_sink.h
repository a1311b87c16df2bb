// One format's writer: takes every picture in order, and completes the file at the end.
#pragma once

#include "platform/emulated/presenter.h"

class PictureSink {
  public:
    virtual ~PictureSink() = default;  // without finish(): the recording is abandoned, no file
    virtual void add(const Picture& picture) = 0;
    // All pictures were added: write what remains and put the file in place.
    virtual void finish() = 0;
};
