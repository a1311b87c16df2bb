// SPDX-License-Identifier: GPL-2.0-or-later
// The module's entry: video_sink.cpp's two functions, for the program that opened it.
#include <malloc.h>

#include "host/recorder/video/video_module.h"
#include "host/recorder/video/video_sink.h"

extern "C" __attribute__((visibility("default"))) const VideoModule* intro_video_module() {
    // The encoders' large frame buffers are mapped and unmapped as a whole: left to glibc's
    // sliding threshold they would come from the heap, which then grows with a recording's length.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    static const VideoModule module{STARSCROLL_VIDEO_BUILD, video_availability, make_video_sink};
    return &module;
}
