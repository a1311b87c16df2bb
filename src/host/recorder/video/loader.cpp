// SPDX-License-Identifier: GPL-2.0-or-later
// Video recording through the module that holds it, opened the first time a video is asked for,
// from where the running program is: beside it (the build tree) or in its module folder from it
// (an installed program). A file there is loaded only once it is known to be this build's module
// and nobody else's to change; its functions are bound to the module's own, so they do not find
// these.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "host/program_name.h"
#include "host/recorder/record_error.h"
#include "host/recorder/video/module_file.h"
#include "host/recorder/video/video_module.h"
#include "host/recorder/video/video_sink.h"

namespace {

constexpr const char* module_name = PROGRAM_NAME "-video.so";

struct Loaded {
    const VideoModule* module = nullptr;
    std::string why_not;  // when module is null
};

std::string cannot_load(const std::string& why) {
    return "the video recorder cannot be loaded: " + why;
}

Loaded refused(const std::string& why) {
    return {nullptr, cannot_load(why)};
}

// The module this build would load, found and checked, its descriptor open; or why there is
// none.
struct Found {
    ModuleFile file;
    std::filesystem::path place;
    std::string why_not;  // when file.fd is -1
};

Found find_module() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    struct stat program_status {};
    if (error || ::stat(program.c_str(), &program_status) != 0) {
        return {{}, {}, cannot_load("cannot tell where the program is")};
    }
    const std::filesystem::path folder = program.parent_path();
    const std::array<std::filesystem::path, 2> places = {
        folder / module_name, folder / ".." / STARSCROLL_VIDEO_INSTALLED_DIR / module_name};
    for (const std::filesystem::path& place : places) {
        ModuleFile file =
            open_module_file(place.string(), program_status.st_uid, video_module_build_id);
        if (file.fd >= 0) {
            return {std::move(file), place, {}};
        }
        if (file.found) {
            return {{}, {}, cannot_load(file.problem)};
        }
    }
    // Nothing there: an installed program whose video package was left out, so the line names
    // the package to install.
    return {{},
            {},
            std::string("recording video needs the ") + STARSCROLL_VIDEO_PACKAGE +
                " package, which is not installed (no " + module_name +
                " beside the program or in ../" + STARSCROLL_VIDEO_INSTALLED_DIR + ")"};
}

Loaded load() {
    const Found found = find_module();
    if (found.file.fd < 0) {
        return {nullptr, found.why_not};
    }
    // Through the descriptor checked, so no file put there since is what gets loaded. Never
    // closed: the sinks it makes run its code until the program ends.
    const std::string self = "/proc/self/fd/" + std::to_string(found.file.fd);
    void* handle = dlopen(self.c_str(), RTLD_NOW | RTLD_LOCAL);
    ::close(found.file.fd);
    if (handle == nullptr) {
        return refused(dlerror());
    }
    const auto entry =
        reinterpret_cast<const VideoModule* (*)()>(dlsym(handle, STARSCROLL_VIDEO_MODULE_ENTRY));
    if (entry == nullptr) {
        return refused(found.place.string() + " is not the intro's video module");
    }
    const VideoModule* module = entry();
    if (std::strcmp(module->build, STARSCROLL_VIDEO_BUILD) != 0) {
        return refused(found.place.string() + " belongs to another build of the intro");
    }
    return {module, {}};
}

const Loaded& loaded() {
    static const Loaded once = load();
    return once;
}

}  // namespace

VideoModulePlace find_video_module() {
    Found found = find_module();
    if (found.file.fd < 0) {
        return {{}, std::move(found.why_not)};
    }
    ::close(found.file.fd);
    return {found.place.lexically_normal().string(), {}};
}

Availability video_availability(RecordingFormat format) {
    const Loaded& video = loaded();
    if (video.module == nullptr) {
        return Availability::unusable(video.why_not);
    }
    return video.module->availability(format);
}

std::unique_ptr<PictureSink> make_video_sink(OutputFile out, RecordingFormat format,
                                             std::optional<unsigned> scale, Look look,
                                             std::optional<unsigned> fps) {
    const Loaded& video = loaded();
    if (video.module == nullptr) {
        throw RecordError(video.why_not);
    }
    return video.module->make_sink(std::move(out), format, scale, look, fps);
}
