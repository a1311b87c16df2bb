// SPDX-License-Identifier: GPL-2.0-or-later
// A stop request while the encoders finish a recording: the drain ends soon after, the file it
// would have replaced stays as it was, and no credit follows.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "faults/harness.h"
#include "support/files.h"

namespace faults {

namespace {

using test_support::read_text;

// A video recording held just before its encoders' drain, then let go, with one Ctrl+C at that
// moment or without: how it ended and the processor time it took from there.
struct Drain {
    bool held = false;
    std::optional<Outcome> ended;
    double cpu_seconds = 0;
};

Drain drain_run(const fs::path& folder, bool interrupted) {
    const fs::path target = folder / "out.webm";
    write_text(target, "old\n");
    Launch launch =
        intro_launch({"--record", target.string(), "--frames", "400", "--quiet"}, folder / "err");
    launch.env = {{"STARSCROLL_TEST_STOP_BEFORE_DRAIN", "1"}};
    Child child(launch);
    Drain drain;
    drain.held = becomes_stopped(child, 120s);
    if (!drain.held) {
        finish(child, 120s);
        return drain;
    }
    const double before = cpu_seconds_so_far(child);
    if (interrupted) {
        child.signal(SIGINT);
    }
    child.signal(SIGCONT);
    drain.ended = finish(child, 120s);
    drain.cpu_seconds = drain.ended ? drain.ended->cpu_seconds - before : 0;
    return drain;
}

std::string interrupted_video_drain() {
    const Drain whole = drain_run(fresh("drain-whole"), false);
    const fs::path folder = fresh("drain");
    const Drain cut = drain_run(folder, true);
    if (!whole.held || !cut.held) {
        return "never paused before the encoders' drain";
    }
    if (!whole.ended || whole.ended->status != 0) {
        return "the drain without Ctrl+C: " + status_text(whole.ended);
    }
    // The encoders still have most of the recording before them: a drain that went on after the
    // Ctrl+C would take about as long as the whole one.
    char spent[96];
    std::snprintf(spent, sizeof spent,
                  " after %.2f s of the whole drain's %.2f s of processor time", cut.cpu_seconds,
                  whole.cpu_seconds);
    return std::string(read_text(folder / "out.webm") == "old\n" ? "old file kept"
                                                                 : "old file replaced") +
           ", " + status_text(cut.ended) +
           (cut.ended && cut.cpu_seconds < whole.cpu_seconds / 2
                ? " after under half the whole drain's processor time"
                : spent) +
           ", credit " +
           (read_text(folder / "err").find("Tolvane") == std::string::npos ? "not printed"
                                                                           : "printed");
}

// Whether every file in `folder` is a whole PNG picture.
std::string pictures_in(const fs::path& folder) {
    for (const std::string& name : test_support::files_in(folder)) {
        if (!read_text(folder / name).starts_with("\x89PNG\r\n\x1a\n")) {
            return "not a whole picture: " + name;
        }
    }
    return "pictures whole";
}

// A GIF, a Y4M stream or a PNG sequence held just before its encoders' drain, then let go with
// the stop request `number` waiting. The file it would have replaced stays as it was; of a
// sequence, whose pictures are files of their own, every one there is whole and no temporary
// file is left.
std::string stopped_drain(const std::string& target_name, int number) {
    const fs::path folder = fresh("drain-stopped");
    const bool sequence = target_name.find('%') != std::string::npos;
    if (!sequence) {
        write_text(folder / target_name, "old\n");
    }
    const fs::path out = scratch / "drain-stopped.out";
    const fs::path err = scratch / "drain-stopped.err";
    const int credit = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Launch launch = intro_launch(
        {"--record", (folder / target_name).string(), "--frames", "150", "--quiet"}, err);
    launch.env = {{"STARSCROLL_TEST_STOP_BEFORE_DRAIN", "1"}};
    launch.out = Stream::descriptor(credit);
    Child child(launch);
    ::close(credit);
    if (!becomes_stopped(child, 120s)) {
        finish(child, 120s);
        return "never paused before the encoders' drain";
    }
    child.signal(number);
    child.signal(SIGCONT);
    const auto ended = finish(child, 120s);
    const std::string files = sequence                                     ? pictures_in(folder)
                              : read_text(folder / target_name) == "old\n" ? "old file kept"
                                                                           : "old file replaced";
    return files + ", " + one_line(err) + ", " + status_text(ended) + ", credit " +
           (read_text(out).find("Tolvane") == std::string::npos ? "not printed" : "printed");
}

}  // namespace

std::vector<Case> drain_cases() {
    constexpr Cause cause = Cause::drain;
    std::vector<Case> all = {
        {cause, "Ctrl+C while the video encoders drain",
         "old file kept, status 130 after under half the whole drain's processor time, credit not "
         "printed",
         interrupted_video_drain},
    };
    // Each stop signal once; the formats taken in turn.
    const char* const targets[] = {"out.gif", "out.y4m", "f%05d.png"};
    std::size_t turn = 0;
    for (const StopSignal& stop : stop_signals) {
        const std::string target = targets[turn++ % std::size(targets)];
        const bool sequence = target.find('%') != std::string::npos;
        all.push_back({cause,
                       std::string(stop.name) + " while the encoders of " + target + " drain",
                       std::string(sequence ? "pictures whole" : "old file kept") + ", one line, " +
                           status_for(stop.number) + ", credit not printed",
                       [target, number = stop.number] { return stopped_drain(target, number); }});
    }
    return all;
}

}  // namespace faults
