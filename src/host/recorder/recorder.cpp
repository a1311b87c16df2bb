// SPDX-License-Identifier: GPL-2.0-or-later
// Handing each picture to the recording as it is made.
#include "host/recorder/recorder.h"

#include <string>

#include "host/interrupt_requests.h"
#include "host/run_stopped.h"

Recorder::Recorder(std::unique_ptr<PictureSink> sink, FrameLimit limit, ProgressBar* progress)
    : sink_(std::move(sink)), limit_(limit), progress_(progress) {
    if (progress_ != nullptr) {
        progress_->follow([sink = sink_.get()] { return sink->pictures_encoded(); });
    }
}

Recorder::~Recorder() {
    if (progress_ != nullptr) {
        progress_->clear();  // before the sink it reads from goes
    }
}

void Recorder::retrace(const Picture& picture, Keyboard& keyboard) {
    if (interrupt_requests() > 0) {
        throw RunStopped("interrupted after " + std::to_string(pictures_recorded_) + " pictures");
    }
    deliver_keys(picture, {}, limit_, keyboard);  // nobody types into a recording
    sink_->add(picture);
    ++pictures_recorded_;
}

void Recorder::finish() {
    // An interrupt after the last picture still abandons the recording; the sinks' waits for
    // their encoders look for one too.
    if (interrupt_requests() > 0) {
        throw RunStopped("interrupted after the last picture, before the recording was complete");
    }
    sink_->finish();
}
