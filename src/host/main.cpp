// The intro on the emulated PC, with the presenter the command line asks for.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/intro.h"
#include "host/options.h"
#include "host/recorder/atomic_file.h"
#include "host/recorder/file_pattern.h"
#include "host/recorder/recorder.h"
#include "platform/emulated/emulated_pc.h"

#ifndef INTRO_VERSION
#define INTRO_VERSION "0.0.0"
#endif

namespace {

constexpr int exit_usage = 2;
constexpr int exit_failure = 1;
constexpr int exit_interrupted = 130;

std::atomic<bool> interrupted{false};

extern "C" void on_interrupt(int) {
    interrupted.store(true);
}

int fail(int status, const std::string& message) {
    std::fprintf(stderr, "intro: %s\n", message.c_str());
    return status;
}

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

int record(const Options& options) {
    std::string error;
    const std::optional<FilePattern> pattern = FilePattern::parse(*options.record, error);
    if (!pattern) {
        return fail(exit_usage, "--record: " + error);
    }
    if (!has_png_extension(*options.record)) {
        return fail(exit_usage, "--record: pictures are written as PNG; end the pattern in .png");
    }
    if (const std::string problem = check_writable_directory(pattern->directory());
        !problem.empty()) {
        return fail(exit_failure, problem);
    }

    // Ctrl+C or a polite kill ends the recording at the next picture, with nothing half-written.
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);

    Recorder recorder(*pattern, FrameLimit(options.loop_frames.value_or(default_recorded_frames)),
                      interrupted);
    EmulatedPc pc(recorder, stdout);
    try {
        return pc.run(run_intro);
    } catch (const RecordError& failure) {
        return fail(interrupted.load() ? exit_interrupted : exit_failure, failure.what());
    } catch (const std::exception& failure) {
        return fail(exit_failure, failure.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParsedOptions parsed = parse_options(arguments);
    if (!parsed.error.empty()) {
        return fail(exit_usage, parsed.error + " (see intro --help)");
    }
    const Options& options = parsed.options;
    if (options.help) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (options.version) {
        std::puts("intro " INTRO_VERSION);
        return 0;
    }
    if (!options.record) {
        return fail(exit_usage,
                    "this build has no window yet; record the intro with --record out/f%05d.png");
    }
    return record(options);
}
