// SPDX-License-Identifier: GPL-2.0-or-later
// run_live with a display that is only a script: what one and two stop requests do, a hang-up,
// a display that fails, and the one wake pipe waking the display's wait for every picture.
#include "host/live/run_live.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "intro/driver/intro.h"

namespace {

constexpr std::uint64_t stop_at = 10;
constexpr std::uint64_t fade = 64;

// Calls `at_stop` once, at the first picture it shows from `stop_at` on (the mailbox keeps only
// the newest picture, so a display slowed by a loaded machine may never show that very one), and
// reports what it asks for at the next wait, which polls the wake descriptor as a real display
// does.
class ScriptedDisplay final : public LiveDisplay {
  public:
    std::function<UserRequests()> at_stop;
    bool ends_with_hang_up = false;

    int waits = 0;
    int timeouts = 0;
    std::uint64_t shown = 0;
    int hand_backs = 0;

    UserRequests take_events(const Waiting& waiting, KeyQueue&) override {
        ++waits;
        pollfd wake{waiting.wake_descriptor, POLLIN, 0};
        if (::poll(&wake, 1, static_cast<int>(waiting.timeout.count())) == 0) {
            ++timeouts;
        }
        return std::exchange(pending_, {});
    }
    bool show(const StoredPicture& picture) override {
        ++shown;
        if (at_stop && !stopped_ && picture.number >= stop_at) {
            stopped_ = true;
            pending_ = at_stop();
        }
        return true;
    }
    void hand_back() override { ++hand_backs; }
    bool hang_up_ends_the_show() const override { return ends_with_hang_up; }

  private:
    UserRequests pending_;
    bool stopped_ = false;
};

// The credit goes to a file of its own, to be read back.
struct Ended {
    LiveOutcome outcome;
    std::string console;
};

Ended run(ScriptedDisplay& display, const Options& options = {}) {
    reset_intro();
    std::FILE* console = std::tmpfile();
    Ended result{run_live(options, display, console), {}};
    std::rewind(console);
    char buffer[4096];
    for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, console)) > 0;) {
        result.console.append(buffer, got);
    }
    std::fclose(console);
    return result;
}

TEST(RunLive, OneStopRequestFadesHandsBackAndPrintsTheCreditTwoEndAtOnce) {
    for (const int closes : {1, 2}) {
        ScriptedDisplay display;
        display.at_stop = [closes] { return UserRequests{closes, false}; };
        const Ended ended = run(display);
        const std::uint64_t retraces = ended.outcome.retraces.begun.size();
        EXPECT_EQ(display.hand_backs, 1) << closes;
        EXPECT_EQ(ended.outcome.error, "");
        if (closes == 1) {
            EXPECT_TRUE(ended.outcome.handed_back);
            EXPECT_EQ(report_outcome(ended.outcome), 0);
            EXPECT_GE(retraces, stop_at + fade);
            EXPECT_NE(ended.console.find("Code by Tolvane."), std::string::npos);
        } else {
            EXPECT_EQ(report_outcome(ended.outcome), 130);
            EXPECT_LT(retraces, stop_at + 10) << "the fade must not run";
            EXPECT_EQ(ended.console, "");
        }
    }
}

TEST(RunLive, AFailingDisplayEndsTheRunWithItsErrorAndStillHandsBack) {
    ScriptedDisplay display;
    display.at_stop = []() -> UserRequests { throw std::runtime_error("cannot draw"); };
    const Ended ended = run(display);
    EXPECT_EQ(ended.outcome.error, "cannot draw");
    EXPECT_EQ(display.hand_backs, 1);
    EXPECT_EQ(report_outcome(ended.outcome), 1);
    EXPECT_EQ(ended.console, "") << "no credit after a failure";
}

// Without the wake, a picture would be seen only when the wait timed out (a quarter of a second,
// a few pictures in all); a wake left undrained would spin the wait.
TEST(RunLive, EveryPictureWakesTheDisplaysWait) {
    ScriptedDisplay display;
    Options options;
    options.loop_frames = 30;
    const Ended ended = run(display, options);
    ASSERT_EQ(ended.outcome.error, "");
    const auto retraces = static_cast<int>(ended.outcome.retraces.begun.size());
    EXPECT_GT(static_cast<int>(display.shown), retraces / 2);
    EXPECT_LT(display.waits, 3 * retraces);
}

// SIGHUP is counted for the whole process, so each case runs in a child of its own.
TEST(RunLiveDeathTest, AHangUpEndsAtOnceOnlyWhereItTakesTheViewerAway) {
    for (const bool takes_viewer : {true, false}) {
        EXPECT_EXIT(
            {
                ScriptedDisplay display;
                display.ends_with_hang_up = takes_viewer;
                display.at_stop = [] {
                    ::raise(SIGHUP);
                    return UserRequests{};
                };
                const Ended ended = run(display);
                const std::uint64_t retraces = ended.outcome.retraces.begun.size();
                const bool faded = retraces >= stop_at + fade;
                std::fprintf(stderr, "%s, %s\n", ended.outcome.handed_back ? "handed back" : "not",
                             faded ? "faded" : "no fade");
                std::_Exit(report_outcome(ended.outcome));
            },
            testing::ExitedWithCode(takes_viewer ? 128 + SIGHUP : 0),
            takes_viewer ? "not, no fade" : "handed back, faded");
    }
}

}  // namespace
