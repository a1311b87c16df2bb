// SPDX-License-Identifier: GPL-2.0-or-later
// The video recorder is a module of its own (starscroll-video.so), so that only a run that records
// video loads FFmpeg's libraries. The program opens it on demand and asks it for this table.
#pragma once

#include <memory>
#include <optional>

#include "host/availability.h"
#include "host/files/output_file.h"
#include "host/options.h"
#include "host/recorder/picture_sink.h"
#include "host/recorder/target.h"

struct VideoModule {
    // Which build made the module: the program uses only a module of its own build.
    const char* build;
    Availability (*availability)(RecordingFormat format);
    std::unique_ptr<PictureSink> (*make_sink)(OutputFile out, RecordingFormat format,
                                              std::optional<unsigned> scale, Look look,
                                              std::optional<unsigned> fps);
};

// The one symbol the module exports.
#define STARSCROLL_VIDEO_MODULE_ENTRY "intro_video_module"
extern "C" const VideoModule* intro_video_module();
