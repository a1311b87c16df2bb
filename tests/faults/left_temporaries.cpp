// SPDX-License-Identifier: GPL-2.0-or-later
// What a run that ended without cleaning up (kill -9 where the file system has no O_TMPFILE)
// left beside its target: the next run in that folder takes its temporary away, and nothing else,
// not a live run's temporary nor anything that merely looks like one.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "faults/harness.h"
#include "support/files.h"

namespace faults {

namespace {

// A recording into `folder` through a named temporary, stopped once its file is made.
Launch stopped_recording(const fs::path& folder, const std::string& name) {
    Launch launch = intro_launch(
        {"--record", (folder / name).string(), "--frames", "30", "--quiet"}, scratch / "left.err");
    launch.env = {{"STARSCROLL_TEST_NAMED_TEMPORARY", "1"},
                  {"STARSCROLL_TEST_STOP_AFTER_TEMPORARY", "1"}};
    return launch;
}

// How many temporary names of ours are in `folder`.
int temporaries_in(const fs::path& folder) {
    int count = 0;
    for (const std::string& name : test_support::files_in(folder)) {
        count += name.starts_with(".starscroll-") ? 1 : 0;
    }
    return count;
}

// The next recording into the folder, to its end.
std::string next_recording(const fs::path& folder) {
    Launch launch =
        intro_launch({"--record", (folder / "next.y4m").string(), "--frames", "2", "--quiet"},
                     scratch / "n.err");
    launch.env = {{"STARSCROLL_TEST_NAMED_TEMPORARY", "1"}};
    Child next(launch);
    return status_text(finish(next, 60s));
}

std::string killed_then_recorded_again() {
    const fs::path folder = fresh("left-killed");
    Child killed(stopped_recording(folder, "out.y4m"));
    if (!becomes_stopped(killed)) {
        finish(killed, 1s);
        return "never paused after making its temporary file";
    }
    killed.stop();  // SIGKILL
    const int left = temporaries_in(folder);
    const std::string next = next_recording(folder);
    return std::to_string(left) + " left, " + std::to_string(temporaries_in(folder)) +
           " after the next run (" + next + "), folder " + listing(folder);
}

std::string live_one_beside() {
    const fs::path folder = fresh("left-live");
    Child live(stopped_recording(folder, "out.y4m"));
    if (!becomes_stopped(live)) {
        finish(live, 1s);
        return "never paused after making its temporary file";
    }
    const std::string next = next_recording(folder);
    const int kept = temporaries_in(folder);
    live.signal(SIGCONT);
    const auto ended = finish(live, 60s);
    return std::to_string(kept) + " kept while it runs (" + next + "), then " + status_text(ended) +
           ", folder " + listing(folder);
}

// Names of our pattern that are not a left temporary of this user's: each stays as it was.
std::string look_alikes() {
    const fs::path folder = fresh("left-alike");
    write_text(folder / ".starscroll-nobodys000", "x");
    if (::chown((folder / ".starscroll-nobodys000").c_str(), test_support::nobody,
                test_support::nobody) != 0) {
        fs::remove(folder / ".starscroll-nobodys000");  // not run as root: no other user's file
    }
    write_text(folder / "precious", "x");
    fs::create_symlink(folder / "precious", folder / ".starscroll-alinkalink");
    fs::create_hard_link(folder / "precious", folder / ".starscroll-hardlinked");
    ::mkfifo((folder / ".starscroll-afifoafifo").c_str(), 0600);
    fs::create_directory(folder / ".starscroll-afolder000");
    write_text(folder / ".starscroll-short", "x");
    write_text(folder / ".starscroll-UPPERCASE0", "x");
    write_text(folder / "starscroll-0123456789", "x");
    const std::vector<std::string> before = test_support::files_in(folder);
    const std::string next = next_recording(folder);
    std::vector<std::string> after = test_support::files_in(folder);
    std::erase(after, "next.y4m");
    return std::string(after == before ? "all kept" : "some taken: " + listing(folder)) + ", " +
           next;
}

}  // namespace

std::vector<Case> left_temporary_cases() {
    constexpr Cause cause = Cause::left_temporaries;
    return {
        {cause, "kill -9 while recording through a named temporary, then a recording beside it",
         "1 left, 0 after the next run (status 0), folder next.y4m", killed_then_recorded_again},
        {cause, "a recording beside a live one's named temporary (stopped meanwhile)",
         "1 kept while it runs (status 0), then status 0, folder next.y4m out.y4m",
         live_one_beside},
        {cause,
         "names like ours that are not a left temporary: another user's, a link, a hard link, a "
         "FIFO, a folder, other lengths and letters",
         "all kept, status 0", look_alikes},
    };
}

}  // namespace faults
