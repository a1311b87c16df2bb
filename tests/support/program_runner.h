// SPDX-License-Identifier: GPL-2.0-or-later
// Running the built program, or any command line, from a test: quoting, captured output, a
// program started in the background with its own environment.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct Outcome {
    int status = -1;  // exit status, or -1 when the command did not exit normally
    std::string out;
    std::string err;
};

// `text` as one word for /bin/sh.
std::string shell_quote(const std::string& text);

// A shell command line with stdin from /dev/null and stdout and stderr captured through files
// in `scratch`, which are removed again.
Outcome run_shell(const std::string& command, const std::filesystem::path& scratch);

// The program at `binary` with these arguments, as run_shell runs it.
Outcome run_program(const std::string& binary, const std::vector<std::string>& arguments,
                    const std::filesystem::path& scratch);

// What a command writes to standard output, through a pipe.
std::string capture_output(const std::string& command);

// Whether `name` can be found on PATH.
bool tool_on_path(const std::string& name);

// A program started in the background with these environment changes, stdin from /dev/null and
// its output going to files of its own; killed when it is still running at the end.
class Child {
  public:
    Child(const std::vector<std::string>& command, const std::map<std::string, std::string>& env,
          const std::vector<std::string>& unset = {});
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    void signal(int number) const;

    // The outcome, or nothing when it did not end within `limit` (it is killed then).
    std::optional<Outcome> wait(std::chrono::seconds limit = std::chrono::seconds(30));

  private:
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    bool reaped_ = false;
};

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
