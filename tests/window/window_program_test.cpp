// The program as a user runs it: in a window on a virtual X server, ended by the frame limit,
// by Esc typed into the window, by Ctrl+C, and refused when there is no display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "xvfb.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string credit = "\r\nCode by Tolvane.\r\n";

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// A program started with its own environment changes, output going to files.
class Child {
  public:
    Child(const std::vector<std::string>& command, const std::map<std::string, std::string>& env,
          const std::vector<std::string>& unset = {}) {
        dir_ = fs::temp_directory_path() /
               ("intro-window-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        fs::create_directories(dir_);
        pid_ = ::fork();
        if (pid_ == 0) {
            for (const auto& [name, value] : env) {
                ::setenv(name.c_str(), value.c_str(), 1);
            }
            for (const std::string& name : unset) {
                ::unsetenv(name.c_str());
            }
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = ::open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open((dir_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(in, STDIN_FILENO);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            std::vector<char*> argv;
            for (const std::string& part : command) {
                argv.push_back(const_cast<char*>(part.c_str()));
            }
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        fs::remove_all(dir_);
    }

    void signal(int number) const { ::kill(pid_, number); }

    // The outcome, or nothing when it did not end in time (it is killed then).
    std::optional<Outcome> wait(std::chrono::seconds limit = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(10ms);
        }
        reaped_ = true;
        return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir_ / "out"),
                       slurp(dir_ / "err")};
    }

  private:
    static inline int counter_ = 0;
    fs::path dir_;
    pid_t pid_ = -1;
    bool reaped_ = false;
};

class WindowProgram : public testing::Test {
  protected:
    static void SetUpTestSuite() { server_ = new Xvfb; }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (!server_->ok()) {
            GTEST_SKIP() << server_->problem();
        }
    }

    std::map<std::string, std::string> desktop() const { return {{"DISPLAY", server_->display()}}; }

    // Blocks until the program's window is mapped on the server.
    void wait_for_window() const {
        Child search({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^intro$"},
                     desktop());
        ASSERT_TRUE(search.wait(20s)) << "no window appeared";
    }

    static Xvfb* server_;
};

Xvfb* WindowProgram::server_ = nullptr;

TEST_F(WindowProgram, RunsTheGivenFramesAndPrintsTheCredit) {
    Child intro({INTRO_BINARY, "--frames", "140"}, desktop(), {"WAYLAND_DISPLAY"});
    const auto outcome = intro.wait();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->status, 0) << outcome->err;
    EXPECT_EQ(outcome->out, credit);
    EXPECT_EQ(outcome->err, "");
}

TEST_F(WindowProgram, EscHeldInTheWindowEndsWithTheFadeAndTheCredit) {
    if (!on_path("xdotool")) {
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    }
    Child intro({INTRO_BINARY}, desktop(), {"WAYLAND_DISPLAY"});
    wait_for_window();
    Child press({"sh", "-c",
                 "xdotool search --onlyvisible --name '^intro$' windowfocus --sync "
                 "keydown Escape && sleep 0.2 && xdotool keyup Escape"},
                desktop());
    ASSERT_TRUE(press.wait());
    const auto outcome = intro.wait(10s);
    ASSERT_TRUE(outcome) << "Esc did not end the run";
    EXPECT_EQ(outcome->status, 0) << outcome->err;
    EXPECT_EQ(outcome->out, credit);
}

TEST_F(WindowProgram, CtrlCActsAsEscAndASecondEndsAtOnce) {
    if (!on_path("xdotool")) {
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    }
    {
        Child intro({INTRO_BINARY}, desktop(), {"WAYLAND_DISPLAY"});
        wait_for_window();
        intro.signal(SIGINT);
        const auto outcome = intro.wait(10s);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->status, 0) << outcome->err;
        EXPECT_EQ(outcome->out, credit);
    }
    {
        Child intro({INTRO_BINARY}, desktop(), {"WAYLAND_DISPLAY"});
        wait_for_window();
        intro.signal(SIGINT);
        std::this_thread::sleep_for(100ms);  // into the fade, which lasts 0.9 s
        intro.signal(SIGINT);
        const auto outcome = intro.wait(10s);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->status, 130);
        EXPECT_EQ(outcome->out, "");
        EXPECT_EQ(outcome->err, "intro: interrupted\n");
    }
}

}  // namespace

// Needs no server: without a display the program says so at once.
TEST(WindowProgramWithoutDisplay, SaysSoInOneLineAndHowToRecord) {
    struct Case {
        std::map<std::string, std::string> env;
        std::vector<std::string> unset;
    };
    const Case cases[] = {
        {{}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}},
        {{{"DISPLAY", ":65000"}}, {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}},  // nobody listens there
    };
    for (const Case& c : cases) {
        Child intro({INTRO_BINARY}, c.env, c.unset);
        const auto outcome = intro.wait(10s);
        ASSERT_TRUE(outcome) << "it hung";
        EXPECT_EQ(outcome->status, 1);
        EXPECT_EQ(outcome->out, "");
        // One line; how to record instead, and other ways if the build has them.
        const std::string& err = outcome->err;
        EXPECT_EQ(err.rfind("intro: no display found; record the intro instead with --record ", 0),
                  0u)
            << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
}
