// SPDX-License-Identifier: GPL-2.0-or-later
// The system's limits on a recording: a file size, a process count, an address space. Each run
// ends in one line and leaves nothing, unless the machine had enough after all.
#include <sys/resource.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "faults/harness.h"

namespace faults {

namespace {

// A recording under a limit of the system's: how it ended and what it left.
std::string limited(const std::string& target, std::vector<std::pair<int, rlim_t>> limits,
                    bool as_unused_user, bool show_line = false,
                    const std::vector<std::string>& more = {}) {
    const fs::path folder = fresh("limited");
    ::chmod(folder.c_str(), 0777);
    const fs::path err = scratch / "limited.err";
    std::vector<std::string> arguments = {"--record", (folder / "new" / target).string(),
                                          "--frames", "30", "--quiet"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    Launch launch = intro_launch(std::move(arguments), err);
    launch.limits = std::move(limits);
    launch.as_unused_user = as_unused_user;
    Child child(launch);
    const auto ended = finish(child, 120s);
    std::string line = with_dir(stderr_text(err), folder);
    const bool one_line = line.starts_with("starscroll: ") && !line.starts_with("several lines");
    if (ended && ended->status == 0 && fs::exists(folder / "new" / target)) {
        return "recorded whole";  // the machine had enough after all
    }
    return (one_line && !show_line ? std::string("one line") : line) + " | " + status_text(ended) +
           ", folder " + listing(folder);
}

// How much memory is enough depends on the machine's cores (a thread and its stack for each):
// either way the run ends cleanly.
constexpr const char* ends_cleanly = "one line | status 1, folder empty; or recorded whole";

std::string limited_memory(const std::string& target, rlim_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    (void)target;
    (void)bytes;
    return "skipped: the sanitizer's shadow memory does not fit under an address-space limit";
#else
    const std::string seen = limited(target, {{RLIMIT_AS, bytes}}, false);
    return seen == "recorded whole" || seen == "one line | status 1, folder empty" ? ends_cleanly
                                                                                   : seen;
#endif
}

// The CRT look's video under every process limit from 2 threads up to one that lets it through:
// each refusal names the threads that could not start, whichever they were (the encoders, the
// look's drawing, the codec library's own), and leaves nothing.
std::string under_each_thread_limit(const std::string& target) {
    std::string odd;
    int refusals = 0;
    for (rlim_t threads = 2; threads <= 24; ++threads) {
        const std::string seen =
            limited(target, {{RLIMIT_NPROC, threads}}, true, true, {"--look", "crt"});
        if (seen == "recorded whole") {
            break;
        }
        const bool names_them =
            seen.starts_with("starscroll: cannot start the ") &&
            seen.find(": the system allows no more threads (") != std::string::npos &&
            seen.ends_with(" | status 1, folder empty");
        ++refusals;
        if (!names_them) {
            odd += (odd.empty() ? "" : "; ") + std::to_string(threads) + ": " + seen;
        }
    }
    return odd.empty() && refusals > 0 ? "each refusal names its threads, nothing left"
                                       : "refusals " + std::to_string(refusals) + ", " + odd;
}

}  // namespace

std::vector<Case> system_limit_cases() {
    constexpr Cause cause = Cause::system_limits;
    return {
        {cause, "ulimit -f 20 (KB)",
         "starscroll: cannot write DIR/new/out.y4m: File too large | status 1, folder empty",
         [] {
             return limited("out.y4m", {{RLIMIT_FSIZE, 20 * 1024}}, false, true);
         }},
        {cause, "ulimit -u 1 (as a user nothing else runs as): no thread can start",
         "one line | status 1, folder empty",
         [] {
             return limited("out.gif", {{RLIMIT_NPROC, 1}}, true);
         }},
        {cause, "--look crt MP4 under ulimit -u 2, 3, ... until it records",
         "each refusal names its threads, nothing left",
         [] { return under_each_thread_limit("out.mp4"); }},
        {cause, "--look crt WebM under ulimit -u 2, 3, ... until it records",
         "each refusal names its threads, nothing left",
         [] { return under_each_thread_limit("out.webm"); }},
        {cause, "ulimit -v 80 MB, an MP4", ends_cleanly,
         [] { return limited_memory("out.mp4", rlim_t{80} << 20); }},
    };
}

}  // namespace faults
