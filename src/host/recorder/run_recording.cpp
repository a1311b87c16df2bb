// Checking a recording's target before any work starts, then recording.
#include "host/recorder/run_recording.h"

#include <atomic>

#include "driver/intro.h"
#include "host/interrupt_requests.h"
#include "host/recorder/atomic_file.h"
#include "host/recorder/file_pattern.h"
#include "host/recorder/recorder.h"
#include "host/report.h"
#include "platform/emulated/emulated_pc.h"

namespace {

bool has_png_extension(const std::string& name) {
    if (name.size() < 4) {
        return false;
    }
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return extension == ".png";
}

}  // namespace

int run_recording(const Options& options) {
    std::string error;
    const std::optional<FilePattern> pattern = FilePattern::parse(*options.record, error);
    if (!pattern) {
        return report_failure(exit_usage, "--record: " + error);
    }
    if (!has_png_extension(*options.record)) {
        return report_failure(exit_usage,
                              "--record: pictures are written as PNG; end the pattern in .png");
    }
    if (const std::string problem = check_writable_directory(pattern->directory());
        !problem.empty()) {
        return report_failure(exit_failure, problem);
    }

    // Ctrl+C or a polite kill ends the recording at the next picture, with nothing half-written.
    install_interrupt_handlers();
    Recorder recorder(*pattern, FrameLimit(options.loop_frames.value_or(default_recorded_frames)));
    EmulatedPc pc(recorder, stdout);
    try {
        return pc.run(run_intro);
    } catch (const RecordError& failure) {
        return report_failure(interrupt_requests() > 0 ? exit_interrupted : exit_failure,
                              failure.what());
    } catch (const std::exception& failure) {
        return report_failure(exit_failure, failure.what());
    }
}
