// Running the built program, or any command line, from a test: quoting, captured output, files.
#pragma once

#include <filesystem>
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

bool tool_on_path(const std::string& name);

std::string read_text(const std::filesystem::path& path);

// The names of the files in `folder`, sorted.
std::vector<std::string> files_in(const std::filesystem::path& folder);

// A new, empty folder in the temporary directory, named after `prefix`, the running test and
// this process, so that tests running side by side never share one.
std::filesystem::path fresh_test_folder(const std::string& prefix);

// A 64 KB file system mounted at `where` (which must exist) for as long as the object lives, to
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
