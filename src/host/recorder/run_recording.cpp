// SPDX-License-Identifier: GPL-2.0-or-later
// Checking a recording's target before any work starts, then recording.
#include "host/recorder/run_recording.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>

#include "host/files/output_file.h"
#include "host/files/target_folder.h"
#include "host/held_console.h"
#include "host/interrupt_requests.h"
#include "host/output.h"
#include "host/recorder/crt_frames.h"
#include "host/recorder/frame_rate.h"
#include "host/recorder/gif/gif_sink.h"
#include "host/recorder/png_sinks.h"
#include "host/recorder/record_error.h"
#include "host/recorder/recorder.h"
#include "host/recorder/target.h"
#include "host/recorder/video/video_sink.h"
#include "host/recorder/work_queue.h"
#include "host/recorder/y4m_sink.h"
#include "host/report.h"
#include "host/run_stopped.h"
#include "host/test_hooks.h"
#include "intro/driver/intro.h"
#include "intro/palette/palette.h"
#include "platform/emulated/emulated_pc.h"

namespace {

// Why this build or this machine cannot write the format (a part left out of the build, a video
// module missing or refused), or "".
std::string format_problem(const RecordingTarget& target) {
    if (target.format == RecordingFormat::gif) {
        if (const Availability gif = gif_availability(); !gif.available()) {
            return gif.why_not();
        }
    }
    if (is_video(target.format)) {
        return video_availability(target.format).why_not();
    }
    return {};
}

// GIF and YUV4MPEG2 keep the exact pixels: a GIF's palette cannot hold the look's colours, and a
// Y4M stream is for an encoder that wants the VGA's own.
std::string look_problem(const RecordingTarget& target, Look look) {
    if (look == Look::sharp) {
        return {};
    }
    if (target.format == RecordingFormat::gif) {
        return "--look crt applies to video and PNG recordings, not to GIF";
    }
    if (target.format == RecordingFormat::y4m) {
        return "--look crt applies to video and PNG recordings, not to YUV4MPEG2";
    }
    return {};
}

// A rate of the recording's own is for the formats that play in time; a YUV4MPEG2 stream stays
// the VGA's exact 70.086 Hz, one frame a picture, for an encoder that wants the pictures
// themselves; a still has no time.
std::string rate_problem(const RecordingTarget& target, std::optional<unsigned> fps) {
    if (!fps) {
        return {};
    }
    if (target.format == RecordingFormat::y4m) {
        return "--fps applies to video, GIF and PNG sequences; a YUV4MPEG2 stream stays the "
               "VGA's exact 70.086 frames a second";
    }
    if (target.format == RecordingFormat::png_still) {
        return "--fps applies to video, GIF and PNG sequences, not to a still";
    }
    if (target.format == RecordingFormat::gif && *fps > max_gif_fps) {
        return "--fps with a GIF is at most " + std::to_string(max_gif_fps) +
               " (its delays are hundredths of a second), not " + std::to_string(*fps);
    }
    return {};
}

// What is under a single file's name already, when it cannot be recorded into: a folder, or
// something other than a file, a FIFO or a device (which are written into as they are, and
// never replaced). These would only fail at the end, after all the work.
std::string check_existing_target(const RecordingTarget& target) {
    struct stat status {};
    if (target.pattern || ::stat(target.path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) {
        return {};
    }
    if (S_ISDIR(status.st_mode)) {
        return "cannot record into " + target.path + ": it is a directory; give a file name";
    }
    if (!S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode)) {
        return "cannot record into " + target.path + ": it is not a regular file";
    }
    if (is_video(target.format)) {
        return "cannot record a video into " + target.path +
               ": a video needs a regular file it can seek in; a FIFO or a device takes .y4m, "
               ".gif or .png";
    }
    return {};
}

std::unique_ptr<PictureSink> make_format_sink(const RecordingTarget& target, const Options& options,
                                              std::uint64_t loop_frames,
                                              const std::shared_ptr<TargetFolder>& folder) {
    const Temporary temporary = named_temporary_for_test() ? Temporary::named : Temporary::unnamed;
    // The CRT look draws the picture at 4:3 with square pixels, at the whole look by default.
    const unsigned square_scale = options.look == Look::crt
                                      ? crt_recording_size(options.scale.value_or(0)).scale
                                      : options.scale.value_or(0);
    switch (target.format) {
        case RecordingFormat::png_sequence:
            return make_png_sequence_sink(*target.pattern, WorkQueue::encoding_threads(),
                                          square_scale, temporary, folder, options.look);
        case RecordingFormat::png_still:
            return make_png_still_sink(target.path, loop_frames, square_scale, temporary, folder,
                                       options.look);
        case RecordingFormat::gif: {
            // A GIF cannot say that its pixels are not square, so every browser and viewer shows
            // 320 x 200 as 16:10: by default it is 640 x 480, 4:3 as the VGA monitor showed it,
            // and --scale 1 keeps the picture's own pixels.
            const unsigned gif_scale = options.scale.value_or(default_gif_scale);
            return make_gif_sink(OutputFile::create(folder, target.path, temporary),
                                 loop_frames + fade_steps, gif_scale == 1 ? 0 : gif_scale,
                                 options.fps);
        }
        case RecordingFormat::y4m:
            return make_y4m_sink(target.to_standard_output
                                     ? OutputFile::standard_output()
                                     : OutputFile::create(folder, target.path, temporary),
                                 options.scale.value_or(1));
        default:
            return make_video_sink(OutputFile::create(folder, target.path, temporary),
                                   target.format, options.scale, options.look, options.fps);
    }
}

// The format's sink, behind the rate stage when the recording has a rate of its own.
std::unique_ptr<PictureSink> make_sink(const RecordingTarget& target, const Options& options,
                                       std::uint64_t loop_frames,
                                       const std::shared_ptr<TargetFolder>& folder) {
    std::unique_ptr<PictureSink> sink = make_format_sink(target, options, loop_frames, folder);
    return options.fps ? make_rate_stage(*options.fps, std::move(sink)) : std::move(sink);
}

}  // namespace

int run_recording(const Options& options) {
    std::string error;
    const std::optional<RecordingTarget> target = parse_target(*options.record, error);
    if (!target) {
        return report_failure(exit_usage, "--record: " + error);
    }
    if (const std::string problem = look_problem(*target, options.look); !problem.empty()) {
        return report_failure(exit_usage, problem);
    }
    if (const std::string problem = rate_problem(*target, options.fps); !problem.empty()) {
        return report_failure(exit_usage, problem);
    }
    if (target->to_standard_output && ::isatty(STDOUT_FILENO) == 1) {
        return report_failure(exit_usage,
                              "--record: will not write a YUV4MPEG2 stream to a "
                              "terminal; pipe it into an encoder");
    }
    if (const std::string problem = format_problem(*target); !problem.empty()) {
        return report_failure(exit_failure, "--record: " + problem);
    }
    if (target->to_standard_output && standard_output_was_closed()) {
        return report_failure(exit_failure,
                              "--record -: standard output is closed; give it a pipe or a file");
    }
    // The target's folder, held from here on: the recording lands in it even if another is moved
    // into its place meanwhile. Folders still missing are made only for the finished file, and
    // taken away again if the recording fails after all (by the return).
    std::shared_ptr<TargetFolder> folder;
    if (!target->to_standard_output) {
        if (const std::string problem = check_existing_target(*target); !problem.empty()) {
            return report_failure(exit_failure, problem);
        }
        try {
            folder = TargetFolder::open(target_directory(*target));
        } catch (const FileError& failure) {
            return report_failure(exit_failure, failure.what());
        }
    }

    // A stop request (Ctrl+C, a polite kill, a hang-up; the handlers are in place since main
    // began) ends the recording at the next picture or wait, with nothing half-written.
    const std::uint64_t loop_frames = options.loop_frames.value_or(default_recorded_frames);
    // With the stream on standard output the credit goes to stderr, so the stream stays clean.
    // It is held back until the recording is complete, so a failed one ends without it.
    std::FILE* console = target->to_standard_output ? stderr : stdout;
    // What the intro prints, kept in memory until the recording is known to be complete.
    HeldConsole held;
    if (held.file() == nullptr) {
        return report_failure(exit_failure, "out of memory");
    }
    int status = 0;
    const std::uint64_t pictures = loop_frames + fade_steps;
    ProgressBar progress(!options.quiet && ::isatty(STDERR_FILENO) == 1,
                         options.fps ? frames_at_rate(pictures, *options.fps) : pictures);
    const auto interrupted = [&](std::string what) {
        progress.clear();
        if (target->format == RecordingFormat::png_sequence) {
            what += "; the pictures written so far are whole";
        } else if (target->to_standard_output) {
            what += "; the stream on standard output is incomplete";
        } else {
            what += "; " + target->path + " was not written";
        }
        return report_failure(interrupted_status(), what);
    };
    // A failure once an interrupt came is most likely a write the signal cut short.
    const auto failed = [&](const std::exception& failure) {
        if (interrupt_requests() > 0) {
            return interrupted(failure.what());
        }
        progress.clear();
        return report_failure(exit_failure, failure.what());
    };
    try {
        Recorder recorder(make_sink(*target, options, loop_frames, folder), FrameLimit(loop_frames),
                          &progress);
        EmulatedPc pc(recorder, held.file());
        status = pc.run(run_intro);
    } catch (const RunStopped& stop) {
        return interrupted(stop.what());
    } catch (const FileError& failure) {
        return failed(failure);
    } catch (const RecordError& failure) {
        return failed(failure);
    } catch (const std::bad_alloc&) {
        progress.clear();
        return report_failure(exit_failure, "out of memory");
    } catch (const std::exception& failure) {
        progress.clear();
        return report_failure(exit_failure, failure.what());
    }
    if (folder) {
        folder->keep();
    }
    // The recording is in place by now; a credit that cannot be printed is still a failure (as
    // for any output the user asked for, so a script learns of it), but the line says the
    // recording itself is whole, so nobody throws it away or records it again.
    if (const std::string problem = write_console(console, held.text(), "the credit");
        !problem.empty()) {
        const std::string recording =
            target->format == RecordingFormat::png_sequence ? "the pictures are complete"
            : target->to_standard_output ? "the stream on standard output is complete"
                                         : target->path + " is complete";
        if (is_interruption(problem)) {
            return report_failure(interrupted_status(), recording + "; " + problem);
        }
        return report_failure(exit_failure, recording + ", but " + problem);
    }
    return status;
}
