// SPDX-License-Identifier: GPL-2.0-or-later
// Standard output closed, on a full disk, or a pipe whose reader is gone: the help, the version,
// the credit and a recording into it each end in one line and status 1, and a recording that is
// complete stays in place.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "faults/harness.h"
#include "support/files.h"

namespace faults {

namespace {

using test_support::read_text;

// The window's run to its end, its standard output `out`.
std::string window_credit_into(const Stream& out) {
    // The run ends by itself after its 70 frames, with no signal sent. The error text is read only
    // once finish has returned, so a line written at the very end is included.
    return window_run(
        [](Desktop&, Child& child, const fs::path& err) {
            const auto ended = finish(child, 30s);
            return stderr_text(err) + " | " + status_text(ended);
        },
        {"--frames", "70"}, out);
}

// The read end is closed before the program starts, so its first write to the pipe already finds
// no reader. Such a write raises SIGPIPE, which by default kills the process; the expected "Broken
// pipe" with status 1 therefore also shows that the program outlives the signal and reports the
// error.
std::string window_credit_into_a_gone_reader() {
    int ends[2];
    if (::pipe(ends) != 0) {
        return "no pipe";
    }
    ::close(ends[0]);
    // The result is kept in a variable so that the write end stays open for the whole run and is
    // closed before returning.
    std::string seen = window_credit_into(Stream::descriptor(ends[1]));
    ::close(ends[1]);
    return seen;
}

std::string record_into_closed_output() {
    const fs::path folder = fresh("closed-stream");
    Launch launch = intro_launch({"--record", "-", "--frames", "10"}, folder / "err");
    launch.out = Stream::closed();
    Child child(launch);
    const auto ended = finish(child, 30s);
    return stderr_text(folder / "err") + " | " + status_text(ended);
}

// A recording that is complete, then a credit that cannot be written.
std::string credit_after_recording() {
    const fs::path folder = fresh("credit-after");
    // These four bytes cannot be mistaken for a GIF header, which lets the check at the end tell a
    // replaced file from a kept one.
    write_text(folder / "x.gif", "old\n");
    // Opening /dev/full succeeds and each write to it fails with ENOSPC, so the error comes when
    // the credit is written, not at the start.
    const int full = ::open("/dev/full", O_WRONLY);
    Launch launch = intro_launch(
        {"--record", (folder / "x.gif").string(), "--frames", "10", "--quiet"}, folder / "err");
    launch.out = Stream::descriptor(full);
    Child child(launch);
    const auto ended = finish(child, 60s);
    ::close(full);
    // The folder's path appears as DIR, so the text is the same wherever the folder lies. A file
    // that starts with GIF89a counts as the new recording, while "old" gives "the old file kept".
    return with_dir(stderr_text(folder / "err"), folder) + " | " + status_text(ended) + ", " +
           (read_text(folder / "x.gif").starts_with("GIF89a") ? "the new recording in place"
                                                              : "the old file kept");
}

}  // namespace

std::vector<Case> standard_output_cases() {
    constexpr Cause cause = Cause::standard_output;
    // The braced rows spell out the text their function builds, separators included, so a change
    // to either needs the other changed too.
    return {
        refused(cause, "--help to a full disk (/dev/full)", {"--help"},
                "starscroll: cannot write the help to standard output: No space left on device", 1,
                Output::full_disk),
        refused(cause, "--help into a pipe nobody reads any more", {"--help"},
                "starscroll: cannot write the help to standard output: Broken pipe", 1,
                Output::unread_pipe),
        refused(cause, "--version with standard output closed", {"--version"},
                "starscroll: cannot write the version to standard output: it is closed", 1,
                Output::closed),
        {cause, "the window with standard output closed",
         "starscroll: cannot write the credit to standard output: it is closed | status 1",
         [] { return window_credit_into(Stream::closed()); }},
        {cause, "the window with standard output a pipe nobody reads any more (SIGPIPE)",
         "starscroll: cannot write the credit to standard output: Broken pipe | status 1",
         window_credit_into_a_gone_reader},
        {cause, "--record - with standard output closed",
         "starscroll: --record -: standard output is closed; give it a pipe or a file | status 1",
         record_into_closed_output},
        {cause, "an existing GIF recorded again, the credit into a full disk",
         "starscroll: DIR/x.gif is complete, but cannot write the credit to standard output: No "
         "space left on device | status 1, the new recording in place",
         credit_after_recording},
    };
}

}  // namespace faults
