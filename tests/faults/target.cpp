// SPDX-License-Identifier: GPL-2.0-or-later
// What the target's name leads to: a name as long as names may be, a directory, folders still to
// be made, a FIFO, a folder where no file can be made. What is there is written into or refused,
// never replaced, and missing folders come only with the finished file.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "faults/harness.h"

namespace faults {

namespace {

std::string long_name() {
    const fs::path folder = fresh("long-name");
    const std::string name = std::string(251, 'n') + ".gif";  // 255 bytes, the most a name may be
    Child child(intro_launch({"--record", (folder / name).string(), "--frames", "10", "--quiet"},
                             scratch / "long-name.err"));
    const auto ended = finish(child, 60s);
    return std::string(fs::exists(folder / name) ? "written" : "not written") + ", " +
           status_text(ended);
}

std::string directory_target() {
    const fs::path folder = fresh("directory-target");
    fs::create_directory(folder / "taken.gif");
    Child child(intro_launch(
        {"--record", (folder / "taken.gif").string(), "--frames", "1000000000"}, folder / "err"));
    const auto ended = finish(child, 30s);
    return with_dir(stderr_text(folder / "err"), folder) + " | " + status_text(ended);
}

std::string killed_before_its_folders() {
    const fs::path folder = fresh("killed-folders");
    Child child(intro_launch({"--record", (folder / "new" / "deeper" / "out.y4m").string(),
                              "--frames", "100000", "--quiet"},
                             scratch / "killed-folders.err"));
    catches(child, SIGINT);
    std::this_thread::sleep_for(700ms);
    child.stop();
    return "folder: " + listing(folder);
}

// What a reader opened on `fifo` before the program starts gets: it reads without waiting for
// a writer until the writer is gone, or until the program has ended without ever writing (it
// replaced the FIFO).
class FifoReader {
  public:
    explicit FifoReader(const fs::path& fifo) : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK)) {
        thread_ = std::thread([this] { read_all(); });
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // Once the program has ended: what came.
    std::string got() {
        run_ended_ = true;
        thread_.join();
        return got_;
    }

  private:
    void read_all() {
        char bytes[65536];
        for (;;) {
            pollfd watched{fd_, POLLIN, 0};
            const bool ready = ::poll(&watched, 1, 100) == 1;
            const ssize_t n = ready ? ::read(fd_, bytes, sizeof bytes) : -1;
            if (n > 0) {
                got_.append(bytes, static_cast<std::size_t>(n));
            } else if ((n == 0 && (!got_.empty() || run_ended_)) || (run_ended_ && !ready)) {
                break;
            } else if (n == 0) {
                std::this_thread::sleep_for(10ms);  // no writer yet
            }
        }
        ::close(fd_);
    }

    int fd_;
    std::string got_;
    std::atomic<bool> run_ended_{false};
    std::thread thread_;
};

// A FIFO as the target, with a reader waiting when `read` says so: what the reader got, and
// whether the FIFO is still one afterwards.
std::string fifo_target(const std::string& name, bool read) {
    const fs::path folder = fresh("fifo");
    const fs::path fifo = folder / name;
    ::mkfifo(fifo.c_str(), 0600);
    std::optional<FifoReader> reader;
    if (read) {
        reader.emplace(fifo);
    }
    Child child(
        intro_launch({"--record", fifo.string(), "--frames", "10", "--quiet"}, folder / "err"));
    const auto ended = finish(child, 60s);
    std::string seen;
    if (reader) {
        const std::string got = reader->got();
        seen =
            got.starts_with("YUV4MPEG2") || got.starts_with("GIF89a") || got.starts_with("\x89PNG")
                ? "the reader got the recording, "
                : "the reader got " + std::to_string(got.size()) + " bytes, ";
    }
    struct stat status {};
    const bool still_fifo = ::lstat(fifo.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
    const std::string line = with_dir(stderr_text(folder / "err"), folder);
    return seen + (line.empty() ? "" : line + " | ") + status_text(ended) + ", " +
           (still_fifo ? "still a FIFO" : "the FIFO replaced");
}

std::string proc_target() {
    const fs::path folder = fresh("proc");
    Child child(intro_launch({"--record", "/proc/x.gif", "--frames", "10"}, folder / "err"));
    const auto ended = finish(child, 30s);
    return stderr_text(folder / "err") + " | " + status_text(ended);
}

}  // namespace

std::vector<Case> target_cases() {
    constexpr Cause cause = Cause::target;
    const std::string got_it = "the reader got the recording, status 0, still a FIFO";
    return {
        {cause, "a target name of 255 bytes", "written, status 0", long_name},
        {cause, "a target that is an existing directory",
         "starscroll: cannot record into DIR/taken.gif: it is a directory; give a file name | "
         "status 1",
         directory_target},
        {cause, "recording into folders still to be made, killed with SIGKILL", "folder: empty",
         killed_before_its_folders},
        {cause, "a FIFO as a Y4M target, a reader waiting", got_it,
         [] { return fifo_target("p.y4m", true); }},
        {cause, "a FIFO as a GIF target, a reader waiting", got_it,
         [] { return fifo_target("p.gif", true); }},
        {cause, "a FIFO as a PNG still's target, a reader waiting", got_it,
         [] { return fifo_target("p.png", true); }},
        {cause, "a FIFO as an MP4 target",
         "starscroll: cannot record a video into DIR/p.mp4: a video needs a regular file it can "
         "seek in; a FIFO or a device takes .y4m, .gif or .png | status 1, still a FIFO",
         [] { return fifo_target("p.mp4", false); }},
        {cause, "a FIFO nobody reads as a GIF target",
         "starscroll: cannot write DIR/p.gif: nobody reads it | status 1, still a FIFO",
         [] { return fifo_target("p.gif", false); }},
        {cause, "a folder where no file can be made (/proc)",
         "starscroll: cannot create /proc/x.gif: No such file or directory | status 1",
         proc_target},
    };
}

}  // namespace faults
