// SPDX-License-Identifier: GPL-2.0-or-later
// Another user's moves under a recording: a link swapped over its temporary file, its folder
// swapped for a link to another. Nothing of anybody else's is written, and the file lands where
// the recording began.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "faults/harness.h"
#include "support/files.h"

namespace faults {

namespace {

using test_support::read_text;

std::string swapped_link() {
    const fs::path folder = fresh("swapped-link");
    const fs::path victim = folder / "victim";
    write_text(victim, "precious\n");
    ::chmod(victim.c_str(), 0600);
    Launch launch = intro_launch(
        {"--record", (folder / "out.mp4").string(), "--frames", "30", "--scale", "1", "--quiet"},
        scratch / "swapped-link.err");
    launch.env = {{"STARSCROLL_TEST_NAMED_TEMPORARY", "1"},
                  {"STARSCROLL_TEST_STOP_AFTER_TEMPORARY", "1"}};
    Child child(launch);
    if (!becomes_stopped(child)) {
        finish(child, 60s);
        return "never paused after making its temporary file";
    }
    // The other user's move: a link to the victim renamed over the temporary name.
    for (const std::string& name : test_support::files_in(folder)) {
        if (name.starts_with(".starscroll-")) {
            fs::create_symlink(victim, folder / "link");
            fs::rename(folder / "link", folder / name);
        }
    }
    child.signal(SIGCONT);
    const auto ended = finish(child, 60s);
    return std::string(read_text(victim) == "precious\n" ? "victim unchanged" : "victim written") +
           ", out.mp4 " + (fs::exists(folder / "out.mp4") ? "made" : "absent") + ", " +
           status_text(ended);
}

std::string nameless_while_recording() {
    const fs::path folder = fresh("nameless");
    Launch launch = intro_launch(
        {"--record", (folder / "out.mp4").string(), "--frames", "30", "--scale", "1", "--quiet"},
        scratch / "nameless.err");
    launch.env = {{"STARSCROLL_TEST_STOP_AFTER_TEMPORARY", "1"}};
    Child child(launch);
    if (!becomes_stopped(child)) {
        finish(child, 60s);
        return "never paused after making its file";
    }
    const std::string during = listing(folder);
    child.signal(SIGCONT);
    const auto ended = finish(child, 60s);
    return "folder while recording: " + during + "; after: " + listing(folder) + ", " +
           status_text(ended);
}

// The target's folder moved away and a link to another folder put in its place while the
// recording runs: the other folder's file of that name is the victim.
std::string swapped_folder() {
    const fs::path folder = fresh("swapped-folder");
    fs::create_directories(folder / "out");
    fs::create_directories(folder / "victim");
    write_text(folder / "victim" / "x.gif", "precious\n");
    Launch launch =
        intro_launch({"--record", (folder / "out" / "x.gif").string(), "--frames", "30", "--quiet"},
                     folder / "err");
    launch.env = {{"STARSCROLL_TEST_STOP_AFTER_TEMPORARY", "1"}};
    Child child(launch);
    if (!becomes_stopped(child)) {
        finish(child, 60s);
        return "never paused after making its file";
    }
    fs::rename(folder / "out", folder / "moved");
    fs::create_directory_symlink(folder / "victim", folder / "out");
    child.signal(SIGCONT);
    const auto ended = finish(child, 60s);
    const bool landed = read_text(folder / "moved" / "x.gif").starts_with("GIF89a");
    return std::string(read_text(folder / "victim" / "x.gif") == "precious\n" ? "victim unchanged"
                                                                              : "victim replaced") +
           ", " + (landed ? "the recording in the folder it started in" : "no recording there") +
           ", " + status_text(ended);
}

}  // namespace

std::vector<Case> attacked_target_cases() {
    constexpr Cause cause = Cause::attacked_target;
    return {
        {cause,
         "video: a link swapped over its named temporary file (the fallback without O_TMPFILE)",
         "victim unchanged, out.mp4 absent, status 1", swapped_link},
        {cause, "video: no name to attack while it records (O_TMPFILE), the file whole at the end",
         "folder while recording: empty; after: out.mp4, status 0", nameless_while_recording},
        {cause, "the target's folder swapped for a link to another folder while recording",
         "victim unchanged, the recording in the folder it started in, status 0", swapped_folder},
    };
}

}  // namespace faults
