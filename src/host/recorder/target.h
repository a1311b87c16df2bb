// SPDX-License-Identifier: GPL-2.0-or-later
// What a name given to --record asks for: the format follows from the name's ending.
#pragma once

#include <optional>
#include <string>

#include "host/recorder/file_pattern.h"

enum class RecordingFormat { png_sequence, png_still, gif, mp4, webm, mkv, y4m };

struct RecordingTarget {
    RecordingFormat format = RecordingFormat::png_sequence;
    std::string path;                    // the file, or the pattern of the sequence
    std::optional<FilePattern> pattern;  // for the sequence only
    bool to_standard_output = false;     // "-": a YUV4MPEG2 stream on stdout
};

// The target for `name`, or nullopt with `error` set to a line for the user.
std::optional<RecordingTarget> parse_target(const std::string& name, std::string& error);

// The directory the recording goes to.
std::string target_directory(const RecordingTarget& target);

bool is_video(RecordingFormat format);
