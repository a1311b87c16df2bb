// The intro's thread, the hand-back and the outcome.
#include "host/live/run_live.h"

#include <csignal>
#include <ctime>
#include <exception>
#include <thread>

#include "driver/intro.h"
#include "host/output.h"
#include "host/report.h"
#include "host/run_stopped.h"
#include "platform/emulated/emulated_pc.h"

namespace {

std::chrono::nanoseconds thread_cpu_time() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

std::string describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "the intro failed";
    }
}

}  // namespace

LiveOutcome run_live(LivePresenter& presenter, const std::function<bool()>& display,
                     std::FILE* console) {
    LiveOutcome outcome;
    std::exception_ptr intro_failure;

    sigset_t kept;
    sigemptyset(&kept);
    sigaddset(&kept, SIGINT);
    sigaddset(&kept, SIGTERM);
    sigaddset(&kept, SIGHUP);
    sigaddset(&kept, SIGQUIT);
    sigaddset(&kept, SIGTSTP);
    sigaddset(&kept, SIGWINCH);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &kept, &previous);
    std::thread intro([&] {
        try {
            EmulatedPc pc(presenter, console);
            outcome.exit_code = pc.run(run_intro);
        } catch (const RunStopped&) {
            outcome.stopped = true;
        } catch (...) {
            intro_failure = std::current_exception();
        }
        outcome.intro_thread_cpu = thread_cpu_time();
        presenter.intro_ended();
    });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    try {
        outcome.handed_back = display();
    } catch (const std::exception& failure) {
        outcome.error = failure.what();
    }
    if (outcome.handed_back) {
        presenter.hand_back();
    } else {
        presenter.request_abort();
    }
    intro.join();

    if (intro_failure && outcome.error.empty()) {
        outcome.error = describe(intro_failure);
    }
    // A credit that could not be written (a closed or full standard output) is a failure.
    if (outcome.error.empty() && outcome.handed_back && !outcome.stopped) {
        outcome.error = check_console(console, "the credit");
    }
    return outcome;
}

int report_outcome(const LiveOutcome& outcome) {
    if (!outcome.error.empty()) {
        return report_failure(exit_failure, outcome.error);
    }
    if (outcome.stopped || !outcome.handed_back) {
        return report_failure(exit_interrupted, "interrupted");
    }
    return outcome.exit_code;
}
