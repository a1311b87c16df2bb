// SPDX-License-Identifier: GPL-2.0-or-later
// Telling the formats apart by their names.
#include "host/recorder/target.h"

#include <array>
#include <utility>

#include "host/files/paths.h"

namespace {

// The ending from the last dot on, dot included, in lower case: "a/B.PNG" gives ".png". A dot
// before the last slash belongs to a folder, so "out.d/clip" gives "".
std::string lower_extension(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return "";
    }
    std::string extension = name.substr(dot);
    for (char& c : extension) {
        // Only A to Z change, whatever the locale.
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return extension;
}

// ".png" means a still here because parse_target() has already taken the .png names with a '%'.
constexpr std::array<std::pair<const char*, RecordingFormat>, 6> single_files = {{
    {".gif", RecordingFormat::gif},
    {".mp4", RecordingFormat::mp4},
    {".webm", RecordingFormat::webm},
    {".mkv", RecordingFormat::mkv},
    {".y4m", RecordingFormat::y4m},
    {".png", RecordingFormat::png_still},
}};

}  // namespace

std::optional<RecordingTarget> parse_target(const std::string& name, std::string& error) {
    RecordingTarget target;
    target.path = name;
    // Comes first, since "-" has no ending and would otherwise be refused below.
    if (name == "-") {
        target.format = RecordingFormat::y4m;
        target.to_standard_output = true;
        return target;
    }
    const std::string extension = lower_extension(name);
    // Looked for in the whole path, folders included, but it counts only for .png: "50%.gif" is an
    // ordinary single file.
    const bool has_percent = name.find('%') != std::string::npos;
    if (extension == ".png" && has_percent) {
        target.pattern = FilePattern::parse(name, error);
        if (!target.pattern) {
            return std::nullopt;
        }
        target.format = RecordingFormat::png_sequence;
        return target;
    }
    for (const auto& [ending, format] : single_files) {
        if (extension == ending) {
            target.format = format;
            const std::size_t slash = name.rfind('/');
            const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
            // Compares the last path component with the ending: "out/.gif" has base 4 and 8 - 4 =
            // 4 characters, just the ending, so it is refused. "out/a.gif" leaves 5 and passes.
            if (name.size() - base == extension.size()) {
                error = "'" + name + "' names no file, only an extension";
                return std::nullopt;
            }
            return target;
        }
    }
    error = "cannot tell the format of '" + name +
            "'; end it in .gif, .mp4, .webm, .mkv, .y4m or .png (a %05d in a .png name makes a "
            "sequence), or give - for a YUV4MPEG2 stream on standard output";
    return std::nullopt;
}

// A sequence asks its pattern, a single file its path. run_recording() does not call this for
// standard output.
std::string target_directory(const RecordingTarget& target) {
    if (target.pattern) {
        return target.pattern->directory();
    }
    return directory_of(target.path);
}

// GIF and Y4M do not count: run_recording() lets them go into a FIFO or a device, which it refuses
// for these three.
bool is_video(RecordingFormat format) {
    return format == RecordingFormat::mp4 || format == RecordingFormat::webm ||
           format == RecordingFormat::mkv;
}
