// SPDX-License-Identifier: GPL-2.0-or-later
// The live presenter without a display: pacing, pictures handed on, keys landing in the frame
// whose retrace follows them, and the ways of leaving.
#include "host/live/live_presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include "host/run_stopped.h"
#include "intro/driver/intro.h"
#include "platform/emulated/emulated_pc.h"

namespace {

using namespace std::chrono_literals;

struct Sent {
    std::uint64_t retrace;
    std::uint8_t byte;
    bool operator==(const Sent&) const = default;
};

class RecordingKeyboard final : public Keyboard {
  public:
    void send(std::uint8_t scan_code) override { sent.push_back({retrace, scan_code}); }
    std::uint64_t retrace = 0;
    std::vector<Sent> sent;
};

class PresenterTest : public testing::Test {
  protected:
    void retrace() {
        ++number_;
        keyboard_.retrace = number_;
        const Picture picture{number_, pixels_, dac_, number_};
        presenter_.retrace(picture, keyboard_);
    }

    std::array<std::uint8_t, frame_buffer_size> pixels_{};
    std::array<std::uint8_t, dac_components> dac_{};
    std::uint64_t number_ = 0;
    PictureMailbox mailbox_;
    RecordingKeyboard keyboard_;
    // The retraces' deadlines count from here, however late the test itself starts.
    const RetraceClock::TimePoint origin_ = RetraceClock::Clock::now();
    LivePresenter presenter_{mailbox_, FrameLimit(4), origin_};
};

TEST_F(PresenterTest, PacesPublishesAndDeliversKeysAtTheNextRetrace) {
    retrace();
    const std::uint8_t tap[] = {0x1E, 0x9E};
    presenter_.type(tap);
    EXPECT_TRUE(keyboard_.sent.empty()) << "typed bytes wait for the retrace";
    retrace();
    const std::uint8_t escape[] = {0x01};
    presenter_.type(escape);
    retrace();
    const StoredPicture* newest = mailbox_.take_newest();
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->number, 3u);
    retrace();  // the frame limit presses Esc at picture 4
    EXPECT_EQ(keyboard_.sent, (std::vector<Sent>{{2, 0x1E}, {2, 0x9E}, {3, 0x01}, {4, 0x01}}));

    // Four retraces at 70.086 Hz from the clock's origin: a lower bound that no load can cross.
    EXPECT_GE(RetraceClock::Clock::now() - origin_, 57ms);
    EXPECT_EQ(presenter_.times().begun.size(), 4u);
}

TEST(RetraceTimes, CountsWithinASpanAndFindsTheLargestGap) {
    const RetraceClock::TimePoint t0{};
    const RetraceTimes times{{t0, t0 + 14ms, t0 + 29ms, t0 + 60ms, t0 + 74ms}};
    EXPECT_EQ(times.within(29ms), 2u);
    EXPECT_EQ(times.within(30ms), 3u);
    EXPECT_EQ(times.within(10s), 5u);
    EXPECT_EQ(times.largest_gap(), 31ms);
    EXPECT_EQ(RetraceTimes{}.within(10s), 0u);
}

TEST_F(PresenterTest, LeavingHoldsEscDownWhateverIsTypedAfterwards) {
    retrace();
    const std::uint8_t before[] = {0x39};
    presenter_.type(before);
    presenter_.request_leave();
    const std::uint8_t after[] = {0x81, 0x1E};
    presenter_.type(after);
    retrace();
    retrace();
    EXPECT_EQ(keyboard_.sent, (std::vector<Sent>{{2, 0x01}, {3, 0x01}}));
}

TEST_F(PresenterTest, AbortEndsTheNextRetraceOrTheWaitForTheScreen) {
    retrace();
    presenter_.request_abort();
    EXPECT_THROW(retrace(), RunStopped);

    PictureMailbox mailbox;
    LivePresenter waiting(mailbox, std::nullopt, RetraceClock::Clock::now());
    std::thread intro(
        [&] { EXPECT_THROW(waiting.video_mode_changed(video_mode_text), RunStopped); });
    while (!mailbox.closed()) {
        std::this_thread::yield();
    }
    waiting.request_abort();
    intro.join();
}

// Pause holds the intro's thread at the retrace; a release does not end it, a press does (and is
// delivered), and so does a stop request.
TEST_F(PresenterTest, PauseHoldsTheRetraceUntilAKeyIsPressedOrTheRunIsLeft) {
    for (const bool by_key : {true, false}) {
        presenter_.pause();
        EXPECT_TRUE(presenter_.paused());
        std::thread intro([this] { retrace(); });
        std::this_thread::sleep_for(100ms);
        const std::uint8_t release[] = {0xB9};
        presenter_.type(release);
        std::this_thread::sleep_for(100ms);
        EXPECT_TRUE(presenter_.paused()) << "a release does not go on";
        if (by_key) {
            const std::uint8_t press[] = {0xE0, 0x48};
            presenter_.type(press);
        } else {
            presenter_.request_leave();
        }
        intro.join();  // it went on, or this hangs
        EXPECT_FALSE(presenter_.paused());
    }
    // The key that went on reaches the keyboard after the release typed before it.
    EXPECT_EQ(keyboard_.sent, (std::vector<Sent>{{1, 0xB9}, {1, 0xE0}, {1, 0x48}, {2, 0x01}}));
}

TEST_F(PresenterTest, TextModeClosesTheMailboxAndWaitsForTheScreenHandedBack) {
    presenter_.video_mode_changed(video_mode_graphics);
    EXPECT_FALSE(mailbox_.closed());
    std::atomic<bool> returned{false};
    std::thread intro([&] {
        presenter_.video_mode_changed(video_mode_text);
        returned = true;
    });
    while (!mailbox_.closed()) {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(returned) << "the credit must wait until the screen is handed back";
    presenter_.hand_back();
    intro.join();
    EXPECT_TRUE(returned);
}

// The whole intro on the emulated PC with this presenter, and a display thread that only takes
// pictures and types at chosen ones.
class IntroRun {
  public:
    IntroRun() { reset_intro(); }

    // Types `bytes` once the picture numbered `at` has been handed over; returns the number of
    // retraces in the whole run.
    std::uint64_t run(std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> script) {
        RetraceClock::TimePoint typing{};
        RetraceClock::TimePoint typed{};
        PictureMailbox mailbox;
        LivePresenter presenter(mailbox, FrameLimit(200), RetraceClock::Clock::now());
        std::FILE* console = std::tmpfile();
        EmulatedPc pc(presenter, console);
        int code = -1;
        std::thread intro([&] {
            code = pc.run(run_intro);
            mailbox.close();
        });
        std::size_t next = 0;
        while (true) {
            const StoredPicture* picture = mailbox.wait_newest(50ms);
            if (picture != nullptr && next < script.size() &&
                picture->number >= script[next].first) {
                typing = RetraceClock::Clock::now();
                presenter.type(script[next].second);
                typed = RetraceClock::Clock::now();
                typed_after_ = picture->number;
                ++next;
            }
            if (picture == nullptr && mailbox.closed()) {
                break;
            }
        }
        presenter.hand_back();
        intro.join();
        std::fclose(console);
        EXPECT_EQ(code, 0);
        // The retraces that had begun before the last bytes were typed cannot have taken them
        // but for the newest one, whose keys may still have been on their way; the first to
        // begin after them did.
        const auto& begun = presenter.times().begun;
        const auto begun_by = [&](RetraceClock::TimePoint moment) {
            return static_cast<std::uint64_t>(std::upper_bound(begun.begin(), begun.end(), moment) -
                                              begun.begin());
        };
        delivered_from_ = begun_by(typing);
        delivered_by_ = begun_by(typed) + 1;
        return begun.size();
    }

    // The picture after which the last bytes were typed.
    std::uint64_t typed_after() const { return typed_after_; }
    // The retraces, by number, one of which handed the last bytes to the keyboard.
    std::uint64_t delivered_from() const { return delivered_from_; }
    std::uint64_t delivered_by() const { return delivered_by_; }

  private:
    std::uint64_t typed_after_ = 0;
    std::uint64_t delivered_from_ = 0;
    std::uint64_t delivered_by_ = 0;
};

TEST(LivePresenterIntro, EscEndsTheLoopAtTheFrameItLandsInAndATapDoesNot) {
    IntroRun tapped;
    // Pressed and released before the same sample: the port holds the release, so no exit; the
    // frame limit ends the run at 200.
    EXPECT_EQ(tapped.run({{10, {0x01, 0x81}}}), 200u + 64u);

    IntroRun held;
    const std::uint64_t retraces = held.run({{20, {0x01}}});
    // Picture N is handed over as retrace N begins to be waited for, so Esc typed after it is
    // sampled in frame N or later: in the frame of the retrace that delivered it, however long
    // this thread was kept from running.
    EXPECT_GE(held.typed_after(), 20u);
    EXPECT_GE(retraces, held.typed_after() + 64u);
    EXPECT_GE(retraces, held.delivered_from() + 64u);
    EXPECT_LE(retraces, held.delivered_by() + 64u);
}

// Stands between the PC and the live presenter to hold the run at one picture's retrace, as a
// Pause pressed there would: the intro waits at it for as long as the display takes.
class HeldAt final : public Presenter {
  public:
    HeldAt(LivePresenter& live, std::uint64_t picture) : live_(live), picture_(picture) {}
    void retrace(const Picture& picture, Keyboard& keyboard) override {
        if (picture.number == picture_) {
            live_.pause();
        }
        live_.retrace(picture, keyboard);
    }
    void video_mode_changed(std::uint8_t mode) override { live_.video_mode_changed(mode); }

  private:
    LivePresenter& live_;
    std::uint64_t picture_;
};

// Esc typed while picture N is on the display is sampled in frame N, so the loop ends after N
// frames, as the page finds it (tests/web/key_timing.mjs). The run is held at N's retrace, so
// the key is sure to be typed before that retrace ends, however loaded the machine: were the
// picture handed over after the wait instead, the display would still be showing N - 1 there.
TEST(LivePresenterIntro, EscTypedOverPictureNEndsTheLoopAtFrameN) {
    constexpr std::uint64_t pressed_over = 40;
    reset_intro();
    PictureMailbox mailbox;
    LivePresenter live(mailbox, std::nullopt, RetraceClock::Clock::now());
    HeldAt held(live, pressed_over);
    std::FILE* console = std::tmpfile();
    EmulatedPc pc(held, console);
    int code = -1;
    std::thread intro([&] {
        code = pc.run(run_intro);
        live.intro_ended();
    });
    std::uint64_t shown = 0;
    std::uint64_t shown_when_typed = 0;
    const auto typing_limit = RetraceClock::Clock::now() + 10s;
    while (true) {
        const StoredPicture* picture = mailbox.wait_newest(20ms);
        if (picture != nullptr) {
            shown = picture->number;
        }
        // Typed over picture N, or after a long wait for it, so that a run that never shows it
        // ends and fails below instead of hanging.
        if (shown_when_typed == 0 &&
            (shown >= pressed_over || RetraceClock::Clock::now() > typing_limit)) {
            shown_when_typed = shown;
            const std::uint8_t escape[] = {scan_code_escape};
            live.type(escape);
        }
        if (picture == nullptr && mailbox.closed()) {
            break;
        }
    }
    live.hand_back();
    intro.join();
    std::fclose(console);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(shown_when_typed, pressed_over);
    EXPECT_EQ(live.times().begun.size(), pressed_over + 64) << "the loop's frames, then the fade's";
}

}  // namespace
