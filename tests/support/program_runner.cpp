// Helpers for tests that run whole programs.
#include "support/program_runner.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace test_support {

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

Outcome run_shell(const std::string& command, const fs::path& scratch) {
    const fs::path out = scratch / "stdout";
    const fs::path err = scratch / "stderr";
    const std::string line = command + " >" + shell_quote(out.string()) + " 2>" +
                             shell_quote(err.string()) + " </dev/null";
    const int raw = std::system(line.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = read_text(out);
    outcome.err = read_text(err);
    fs::remove(out);
    fs::remove(err);
    return outcome;
}

Outcome run_program(const std::string& binary, const std::vector<std::string>& arguments,
                    const fs::path& scratch) {
    std::string command = shell_quote(binary);
    for (const std::string& argument : arguments) {
        command += " " + shell_quote(argument);
    }
    return run_shell(command, scratch);
}

std::string capture_output(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, count);
        }
        ::pclose(pipe);
    }
    return output;
}

bool tool_on_path(const std::string& name) {
    return std::system(("command -v " + shell_quote(name) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> files_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

fs::path fresh_test_folder(const std::string& prefix) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string test = info != nullptr ? std::string(info->name()) : "suite";
    fs::path folder =
        fs::temp_directory_path() / (prefix + "-" + test + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

SmallFileSystem::SmallFileSystem(fs::path where) : where_(std::move(where)) {
    const std::string command =
        "mount -t tmpfs -o size=64k tmpfs " + shell_quote(where_.string()) + " 2>/dev/null";
    mounted_ = std::system(command.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
    if (mounted_) {
        [[maybe_unused]] const int ignored =
            std::system(("umount " + shell_quote(where_.string())).c_str());
    }
}

}  // namespace test_support
