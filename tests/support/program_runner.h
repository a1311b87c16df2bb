// SPDX-License-Identifier: GPL-2.0-or-later
// The tests' one way to run a program: started in the background with exactly the descriptors,
// environment and limits a test gives it, and the shell-command helpers built on that.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct Outcome {
    int status = -1;  // the exit status, or 128 + the signal that ended it, as a shell reports
    std::string out;  // what it wrote, where captured
    std::string err;
    double cpu_seconds = 0;  // user and system time of all its threads
};

// Where one of a program's standard descriptors leads.
struct Stream {
    enum class Kind { null_device, closed, inherited, descriptor, file, captured };
    Kind kind = Kind::null_device;
    int fd = -1;                 // descriptor: one of ours; the caller still owns and closes it
    std::filesystem::path path;  // file: made, or emptied, for it

    static Stream null_device() { return Stream(); }
    static Stream closed() { return Stream(Kind::closed); }
    static Stream inherited() { return Stream(Kind::inherited); }
    static Stream descriptor(int fd) { return Stream(Kind::descriptor, fd); }
    static Stream file(std::filesystem::path path) {
        return Stream(Kind::file, -1, std::move(path));
    }
    static Stream captured() { return Stream(Kind::captured); }  // kept for the Outcome

  private:
    explicit Stream(Kind kind_ = Kind::null_device, int fd_ = -1, std::filesystem::path path_ = {})
        : kind(kind_), fd(fd_), path(std::move(path_)) {}
};

struct Launch {
    Launch() = default;
    explicit Launch(std::vector<std::string> command_, std::map<std::string, std::string> env_ = {},
                    std::vector<std::string> unset_ = {})
        : command(std::move(command_)), env(std::move(env_)), unset(std::move(unset_)) {}

    std::vector<std::string> command;        // the program (looked up on PATH) and its arguments
    std::map<std::string, std::string> env;  // set on top of the test's own
    std::vector<std::string> unset;          // taken out of it
    Stream in = Stream::null_device();
    Stream out = Stream::captured();
    Stream err = Stream::captured();
    std::filesystem::path directory;             // where it runs; the test's own when empty
    std::vector<std::pair<int, rlim_t>> limits;  // setrlimit's, for the program alone
    // As a user that no process on the machine runs as, so that a process limit (RLIMIT_NPROC,
    // counted per user) is the program's alone, whatever else runs as nobody or as root.
    bool as_unused_user = false;
    uid_t as_user = 0;  // else, when not 0, as this user (one the user database knows: nobody)
    bool own_process_group = false;   // so that signals meant for it reach no test
    bool ends_with_the_test = false;  // SIGTERM when the test dies, so no server is left behind
    std::vector<int> kept;  // descriptors beyond the standard three it keeps; all others close
};

constexpr uid_t nobody = 65534;

// A user and group ID without an entry in the user database that no process runs as now, from
// the top of the range left to local use; 0 when there is none.
uid_t unused_user_id();

// A program started in the background; killed when it is still running at the end.
class Child {
  public:
    explicit Child(const Launch& launch);
    // The command with these environment changes, stdin from /dev/null, its output captured.
    Child(const std::vector<std::string>& command, const std::map<std::string, std::string>& env,
          const std::vector<std::string>& unset = {});
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    pid_t pid() const { return pid_; }
    void signal(int number) const;

    // The outcome, or nothing when it did not end within `limit` (it still runs then).
    std::optional<Outcome> wait(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // The outcome, however long it takes.
    Outcome wait_to_end();
    // Killed (SIGKILL) and reaped, when it still runs.
    void stop();

  private:
    Outcome outcome_of(int status, const rusage& usage);

    std::filesystem::path captures_;  // the captured output's files
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// `text` as one word for /bin/sh.
std::string shell_quote(const std::string& text);

// A shell command line with stdin from /dev/null and stdout and stderr captured through files
// in `scratch`, which are removed again.
Outcome run_shell(const std::string& command, const std::filesystem::path& scratch);

// The program at `binary` with these arguments, as run_shell runs it.
Outcome run_program(const std::string& binary, const std::vector<std::string>& arguments,
                    const std::filesystem::path& scratch);

// What a command line writes to standard output; its stdin and stderr are the test's.
std::string capture_output(const std::string& command);

// Whether `name` can be found on PATH.
bool tool_on_path(const std::string& name);

// A 64 KB file system mounted at `where` (made when missing) for as long as the object lives, to
// see what a full disk does. Mounting needs root; `mounted()` says whether it worked.
class SmallFileSystem {
  public:
    explicit SmallFileSystem(std::filesystem::path where);
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    ~SmallFileSystem();

    bool mounted() const { return mounted_; }

  private:
    std::filesystem::path where_;
    bool mounted_ = false;
};

}  // namespace test_support
