// SPDX-License-Identifier: GPL-2.0-or-later
// Video recordings through FFmpeg's libraries: H.264 in MP4 or Matroska, VP9 in WebM, at the
// display's exact 70.086 frames a second, every picture one frame.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/availability.h"
#include "host/files/output_file.h"
#include "host/options.h"
#include "host/recorder/picture_sink.h"
#include "host/recorder/target.h"

// Whether this build and the installed libraries can write `format`; loads the video module.
Availability video_availability(RecordingFormat format);

// Where this machine has the video module this build would load, found and passing the checks
// made before loading it, but not loaded (for --version); or, with `path` empty, why not: the
// package to install, the file refused, or a build without video.
struct VideoModulePlace {
    std::string path;
    std::string why_not;
};
VideoModulePlace find_video_module();

// Without `scale`, each pixel becomes 5 x 6 (1600 x 1200, square pixels on a 4:3 picture);
// with it, scale x scale, and the stream gives the pixels' 5:6 shape. With Look::crt, each
// picture is drawn with the CRT look at 320N x 240N with square pixels, N the scale (default 5).
// With `fps`, the video is N frames a second, N/1 exactly, each frame drawn over its span from
// the rate stage (frame_rate.h), which feeds it frames instead of pictures.
std::unique_ptr<PictureSink> make_video_sink(OutputFile out, RecordingFormat format,
                                             std::optional<unsigned> scale, Look look = Look::sharp,
                                             std::optional<unsigned> fps = std::nullopt);
