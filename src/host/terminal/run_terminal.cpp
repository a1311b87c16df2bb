// The terminal presenter: the intro runs on a thread of its own at the retrace's pace (the live
// presenter); this thread runs the terminal's event loop.
#include "host/terminal/run_terminal.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "host/interrupt_requests.h"
#include "host/live/run_live.h"
#include "host/report.h"
#include "host/terminal/detection.h"
#include "host/terminal/event_loop.h"
#include "host/terminal/kitty_renderer.h"
#include "host/terminal/raw_mode.h"
#include "host/terminal/sixel_renderer.h"
#include "host/terminal/symbols_renderer.h"

namespace {

std::unique_ptr<Renderer> make_renderer(const Drawing& drawing) {
    switch (drawing.mode) {
        case TerminalMode::kitty:
            return std::make_unique<KittyRenderer>();
        case TerminalMode::sixel:
            return std::make_unique<SixelRenderer>();
        default:
            return std::make_unique<SymbolsRenderer>(drawing.depth, drawing.symbols);
    }
}

}  // namespace

Availability terminal_availability() {
    if (::isatty(STDOUT_FILENO) != 1) {
        return Availability::unusable(
            "standard output is not a terminal; record the intro instead with --record "
            "out/f%05d.png");
    }
    return Availability::yes();
}

int run_terminal(const Options& options) {
    if (const Availability terminal = terminal_availability(); !terminal.available()) {
        return report_failure(exit_usage, "--terminal: " + terminal.why_not());
    }
    const Drawing drawing = choose_drawing(options.terminal_mode, process_environment());
    install_interrupt_handlers();
    install_stop_handler();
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
    LivePresenter presenter(mailbox, limit, RetraceClock::Clock::now(), [&wake] { wake->wake(); });

    std::optional<RawMode> raw_mode;
    try {
        raw_mode.emplace(STDIN_FILENO, STDOUT_FILENO);
    } catch (const std::exception& error) {
        return report_failure(exit_failure, error.what());
    }
    const LiveOutcome outcome = run_live(presenter, [&] {
        bool to_text_mode = false;
        try {
            EventLoop loop(*raw_mode, *renderer, presenter, mailbox, *wake);
            to_text_mode = loop.run();
            std::string farewell;
            renderer->clean_up(farewell);
            raw_mode->restore(farewell);
        } catch (...) {
            raw_mode.reset();
            throw;
        }
        raw_mode.reset();  // handed back before the intro may print its credit
        return to_text_mode;
    });
    if (const std::string note = renderer->note_after_leaving(); !note.empty()) {
        std::fprintf(stderr, "intro: %s\n", note.c_str());
    }
    return report_outcome(outcome);
}
