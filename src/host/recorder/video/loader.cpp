// SPDX-License-Identifier: GPL-2.0-or-later
// Video recording through the module that holds it, opened the first time a video is asked for:
// beside the program (the build tree), in ../lib/starscroll/ from it (an installed program), or
// where the build put it. Its functions are bound to the module's own, so they do not find these.
#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/program_name.h"
#include "host/recorder/record_error.h"
#include "host/recorder/video/video_module.h"
#include "host/recorder/video/video_sink.h"

namespace {

constexpr const char* module_name = PROGRAM_NAME "-video.so";

std::filesystem::path program_folder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

struct Loaded {
    const VideoModule* module = nullptr;
    std::string why_not;  // when module is null
};

Loaded load() {
    const std::filesystem::path folder = program_folder();
    const std::array<std::filesystem::path, 3> places = {
        folder / module_name, folder / ".." / INTRO_VIDEO_INSTALLED_DIR / module_name,
        std::filesystem::path(INTRO_VIDEO_BUILT_MODULE)};
    std::string first_error;
    for (const std::filesystem::path& place : places) {
        if (place.is_relative() && folder.empty()) {
            continue;
        }
        if (access(place.c_str(), F_OK) != 0) {
            continue;
        }
        // Never closed: the sinks it makes run its code until the program ends.
        void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            first_error = dlerror();
            break;
        }
        const auto entry =
            reinterpret_cast<const VideoModule* (*)()>(dlsym(handle, INTRO_VIDEO_MODULE_ENTRY));
        if (entry == nullptr) {
            first_error = place.string() + " is not the intro's video module";
            break;
        }
        const VideoModule* module = entry();
        if (std::strcmp(module->build, INTRO_VIDEO_BUILD) != 0) {
            first_error = place.string() + " belongs to another build of the intro";
            break;
        }
        return {module, {}};
    }
    if (first_error.empty()) {
        first_error = std::string("no ") + module_name + " beside the program or in ../" +
                      INTRO_VIDEO_INSTALLED_DIR;
    }
    return {nullptr, "the video recorder cannot be loaded: " + first_error};
}

const Loaded& loaded() {
    static const Loaded once = load();
    return once;
}

}  // namespace

Availability video_availability(Probe probe) {
    return probe == Probe::build ? Availability::built_not_asked()
                                 : video_availability(RecordingFormat::mp4);
}

Availability video_availability(RecordingFormat format) {
    const Loaded& video = loaded();
    if (video.module == nullptr) {
        return Availability::unusable(video.why_not);
    }
    return video.module->availability(format);
}

std::unique_ptr<PictureSink> make_video_sink(OutputFile out, RecordingFormat format,
                                             std::optional<unsigned> scale) {
    const Loaded& video = loaded();
    if (video.module == nullptr) {
        throw RecordError(video.why_not);
    }
    return video.module->make_sink(std::move(out), format, scale);
}
