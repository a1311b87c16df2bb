// The module's entry: video_sink.cpp's two functions, for the program that opened it.
#include "host/recorder/video/video_module.h"
#include "host/recorder/video/video_sink.h"

extern "C" __attribute__((visibility("default"))) const VideoModule* intro_video_module() {
    static const VideoModule module{INTRO_VIDEO_BUILD, video_availability, make_video_sink};
    return &module;
}
