// The terminal presenter: the intro runs on a thread of its own at the retrace's pace; this
// thread reads the keyboard and draws the newest picture whenever the terminal has taken the
// last one, so a slow terminal shows fewer pictures instead of a backlog.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <exception>
#include <memory>
#include <thread>

#include "driver/intro.h"
#include "host/interrupt_requests.h"
#include "host/report.h"
#include "host/terminal/detection.h"
#include "host/terminal/key_decoder.h"
#include "host/terminal/kitty_renderer.h"
#include "host/terminal/sixel_renderer.h"
#include "host/terminal/symbols_renderer.h"
#include "host/terminal/terminal.h"
#include "host/terminal/terminal_presenter.h"
#include "host/terminal/terminal_session.h"
#include "platform/emulated/emulated_pc.h"

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<Renderer> make_renderer(const Drawing& drawing) {
    switch (drawing.mode) {
        case TerminalMode::kitty:
            return std::make_unique<KittyRenderer>();
        case TerminalMode::sixel:
            return std::make_unique<SixelRenderer>();
        default:
            return std::make_unique<SymbolsRenderer>(drawing.depth);
    }
}

// The pipe the intro's thread pokes when a picture is ready or it waits for the terminal.
struct WakePipe {
    int read_end = -1;
    int write_end = -1;
    WakePipe() {
        int ends[2];
        if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot make a pipe");
        }
        read_end = ends[0];
        write_end = ends[1];
    }
    ~WakePipe() {
        ::close(read_end);
        ::close(write_end);
    }
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;
    void drain() const {
        char bytes[64];
        while (::read(read_end, bytes, sizeof bytes) > 0) {
        }
    }
};

// What the intro's thread ended with.
struct Outcome {
    std::atomic<bool> ended{false};
    int code = 0;
    bool stopped = false;
    std::exception_ptr failure;
};

// Runs the intro with SIGINT, SIGTERM and SIGWINCH kept for the display thread, whose waits
// they are meant to interrupt.
std::thread start_intro(TerminalPresenter& presenter, Outcome& outcome, int wake_fd) {
    sigset_t kept;
    sigemptyset(&kept);
    sigaddset(&kept, SIGINT);
    sigaddset(&kept, SIGTERM);
    sigaddset(&kept, SIGWINCH);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &kept, &previous);
    std::thread intro([&presenter, &outcome, wake_fd] {
        try {
            EmulatedPc pc(presenter, stdout);
            outcome.code = pc.run(run_intro);
        } catch (const RunStopped&) {
            outcome.stopped = true;
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        outcome.ended.store(true);
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wake_fd, &byte, 1);
    });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return intro;
}

class DisplayLoop {
  public:
    DisplayLoop(TerminalSession& session, Renderer& renderer, TerminalPresenter& presenter,
                PictureMailbox& mailbox, const WakePipe& wake, const std::atomic<bool>& intro_ended)
        : session_(session),
          renderer_(renderer),
          presenter_(presenter),
          mailbox_(mailbox),
          wake_(wake),
          intro_ended_(intro_ended) {}

    // Until the intro switches to text mode (true) or the run is to end at once (false).
    bool run();

  private:
    void read_keys();
    int poll_timeout_ms() const;

    TerminalSession& session_;
    Renderer& renderer_;
    TerminalPresenter& presenter_;
    PictureMailbox& mailbox_;
    const WakePipe& wake_;
    const std::atomic<bool>& intro_ended_;
    KeyDecoder decoder_;
    Clock::time_point last_byte_ = Clock::now();
    bool escape_sent_for_interrupt_ = false;
    std::string out_;
};

int DisplayLoop::poll_timeout_ms() const {
    if (!decoder_.waiting()) {
        return 250;  // pictures wake the loop anyway; this only bounds a missed signal
    }
    const auto since =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_byte_);
    return std::max(0, KeyDecoder::lone_escape_ms - static_cast<int>(since.count()));
}

void DisplayLoop::read_keys() {
    std::uint8_t bytes[256];
    const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (count <= 0) {
        return;
    }
    last_byte_ = Clock::now();
    for (ssize_t at = 0; at < count; ++at) {
        presenter_.type(decoder_.feed(bytes[at]));
    }
}

bool DisplayLoop::run() {
    renderer_.resize(session_.geometry());
    const auto second_interrupt = [] { return interrupt_requests() >= 2; };
    for (;;) {
        pollfd watched[2] = {{wake_.read_end, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        const nfds_t count = session_.reads_keys() ? 2 : 1;
        const int ready = ::poll(watched, count, poll_timeout_ms());
        if (ready > 0 && (watched[0].revents & POLLIN) != 0) {
            wake_.drain();
        }
        if (ready > 0 && count == 2 && (watched[1].revents & POLLIN) != 0) {
            read_keys();
        }
        if (decoder_.waiting() && poll_timeout_ms() == 0) {
            presenter_.type(decoder_.pause());
        }

        const int interrupts = interrupt_requests();
        if (interrupts >= 2) {
            return false;
        }
        if (interrupts == 1 && !escape_sent_for_interrupt_) {
            presenter_.type({1});  // the first Ctrl+C leaves as Esc does, with the fade
            escape_sent_for_interrupt_ = true;
        }
        if (presenter_.text_mode_requested() || intro_ended_.load()) {
            return true;
        }
        if (take_resize()) {
            renderer_.resize(session_.geometry());
        }
        if (const StoredPicture* picture = mailbox_.take_newest()) {
            out_.clear();
            renderer_.draw(*picture, out_);
            if (!session_.write_all(out_, second_interrupt)) {
                return false;
            }
        }
    }
}

}  // namespace

bool terminal_presenter_built() {
    return true;
}

int run_terminal(const Options& options) {
    if (::isatty(STDOUT_FILENO) != 1) {
        return report_failure(exit_usage,
                              "--terminal: standard output is not a terminal; record the intro "
                              "instead with --record out/f%05d.png");
    }
    const Drawing drawing = choose_drawing(options.terminal_mode, process_environment());
    install_interrupt_handlers();
    install_resize_handler();

    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<WakePipe> wake;
    try {
        renderer = make_renderer(drawing);
        wake = std::make_unique<WakePipe>();
    } catch (const std::exception& failure) {
        return report_failure(exit_failure, failure.what());
    }
    PictureMailbox mailbox;
    std::optional<FrameLimit> limit;
    if (options.loop_frames) {
        limit.emplace(*options.loop_frames);
    }
    TerminalPresenter presenter(mailbox, wake->write_end, limit);
    Outcome outcome;

    bool to_text_mode = false;
    std::string failure;
    {
        std::optional<TerminalSession> session;
        try {
            session.emplace(STDIN_FILENO, STDOUT_FILENO);
        } catch (const std::exception& error) {
            return report_failure(exit_failure, error.what());
        }
        std::thread intro = start_intro(presenter, outcome, wake->write_end);
        try {
            DisplayLoop loop(*session, *renderer, presenter, mailbox, *wake, outcome.ended);
            to_text_mode = loop.run();
            std::string farewell;
            renderer->clean_up(farewell);
            session->restore(farewell);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        session.reset();  // handed back before the intro may print its credit
        if (to_text_mode && failure.empty()) {
            presenter.terminal_restored();
        } else {
            presenter.stop();
        }
        intro.join();
    }
    if (!failure.empty()) {
        return report_failure(exit_failure, failure);
    }
    if (outcome.failure) {
        try {
            std::rethrow_exception(outcome.failure);
        } catch (const std::exception& error) {
            return report_failure(exit_failure, error.what());
        }
    }
    if (outcome.stopped || !to_text_mode) {
        return report_failure(exit_interrupted, "interrupted");
    }
    return outcome.code;
}
