// SPDX-License-Identifier: GPL-2.0-or-later
// Recordings at a rate of their own (--fps N): frame i covers [i/N, (i+1)/N) seconds of the
// intro's clock, and shows the light of the pictures on screen meanwhile (host/look/motion_light).
// The rate stage sits before a sink: it keeps the last few pictures and hands on each frame
// once its span is over.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "host/look/motion_light.h"
#include "host/recorder/picture_sink.h"
#include "platform/emulated/presenter.h"

// The span of frame `index` (from 0) in retrace periods: picture 1 is on screen from 1 to 2, so
// the recording's time 0 is 1 there, and frame i covers [1 + i R/N, 1 + (i + 1) R/N), R the
// retrace rate.
motion::Span frame_span(std::uint64_t index, unsigned fps);

// The frames a recording of `pictures` pictures takes at `fps`: as many as reach into the
// pictures' time, the last one cut short where the last picture ends (its mean is over the time
// there was a picture), so nothing of any picture is lost.
std::uint64_t frames_at_rate(std::uint64_t pictures, unsigned fps);

// One frame at the rate: the pictures on screen within its span, oldest first, and their time.
struct SpanFrame {
    std::uint64_t number = 0;  // from 1, as pictures are
    std::vector<std::shared_ptr<const StoredPicture>> pictures;
    std::vector<double> periods;

    std::vector<Picture> views() const;
};

// The rate stage: a sink that takes every picture and gives `frames` one SpanFrame at a time.
// What it reports encoded is what `frames` has encoded: frames, not pictures.
std::unique_ptr<PictureSink> make_rate_stage(unsigned fps, std::unique_ptr<PictureSink> frames);
