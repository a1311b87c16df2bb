// SPDX-License-Identifier: GPL-2.0-or-later
// Signal handlers that only count, the wake pipe, and the watch that ends a program that did not
// listen: the requests on POSIX.
#include "host/interrupt_requests.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <thread>

#include "host/output.h"
#include "host/program_name.h"
#include "host/report.h"
#include "host/start_thread.h"

namespace {

std::atomic<int> requests{0};
std::atomic<int> latest_signal{SIGINT};
std::atomic<bool> hang_up{false};
std::atomic<bool> stop_requested{false};
std::atomic<bool> resized{false};
std::atomic<void (*)()> last_resort{nullptr};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free state");
static_assert(std::atomic<void (*)()>::is_always_lock_free);

// The handlers write a byte to `watch_pipe` (for the watch) and to `wake_pipe` (for the live
// display's wait, which the intro's thread pokes too).
int watch_pipe[2] = {-1, -1};
int wake_pipe[2] = {-1, -1};

void poke(int fd) {
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
    }
}

extern "C" void count_request(int number) {
    const int saved = errno;
    if (number == SIGHUP) {
        hang_up.store(true);
    }
    latest_signal.store(number);
    requests.fetch_add(1);
    poke(watch_pipe[1]);
    poke(wake_pipe[1]);
    errno = saved;
}

extern "C" void note_stop(int) {
    const int saved = errno;
    stop_requested.store(true);
    poke(wake_pipe[1]);
    errno = saved;
}

extern "C" void note_resize(int) {
    const int saved = errno;
    resized.store(true);
    poke(wake_pipe[1]);
    errno = saved;
}

// Every signal handled here, with its handler (none: ignored).
struct Handled {
    int number;
    void (*handler)(int);
    bool live_display_only;
};
// Every signal whose default ends the process: left to it, the program would go without putting
// the terminal back or taking its temporary files and new folders away.
constexpr Handled handled[] = {
    {SIGINT, count_request, false},
    {SIGTERM, count_request, false},
    {SIGHUP, count_request, false},
    {SIGQUIT, count_request, false},
    {SIGUSR1, count_request, false},
    {SIGUSR2, count_request, false},
    {SIGALRM, count_request, false},
    {SIGVTALRM, count_request, false},
    {SIGPROF, count_request, false},
    {SIGXCPU, count_request, false},
    {SIGTSTP, note_stop, true},
    {SIGWINCH, note_resize, true},
    // A write past the file-size limit fails with EFBIG, to be reported, instead of ending it.
    {SIGXFSZ, nullptr, false},
};

void install(bool live_display) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking read or sleep returns, so the count is seen
    for (const Handled& signal : handled) {
        if (signal.live_display_only == live_display) {
            action.sa_handler = signal.handler != nullptr ? signal.handler : SIG_IGN;
            sigaction(signal.number, &action, nullptr);
        }
    }
}

// After a second request the program has a second to end by itself; a write or a wait that has
// no way out (a library's, the kernel's) cannot keep it longer.
void watch() {
    for (;;) {
        char byte = 0;
        if (::read(watch_pipe[0], &byte, 1) < 0 && errno != EINTR) {
            return;
        }
        if (requests.load() < 2) {
            continue;
        }
        ::sleep(1);
        if (void (*clean_up)() = last_resort.load()) {
            clean_up();
        }
        if (!failure_reported()) {  // the program's own line says why already
            constexpr char line[] = PROGRAM_NAME ": interrupted\n";
            write_without_waiting(STDERR_FILENO, line, sizeof line - 1);
        }
        ::_exit(interrupted_status());
    }
}

}  // namespace

void install_stop_handlers() {
    // Only system calls and constant state: before main the C++ runtime may not be ready yet.
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    if (::pipe2(watch_pipe, O_CLOEXEC) != 0) {
        watch_pipe[0] = watch_pipe[1] = -1;
    }
    if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_pipe[0] = wake_pipe[1] = -1;
    }
    ::fcntl(watch_pipe[1], F_SETFL, O_NONBLOCK);
    install(false);
    ignore_broken_pipes();
}

void install_interrupt_handlers() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    install_stop_handlers();
    if (watch_pipe[0] >= 0) {
        // The watch takes no signals itself, so they reach the threads that wait for them.
        sigset_t all;
        sigfillset(&all);
        sigset_t previous;
        pthread_sigmask(SIG_BLOCK, &all, &previous);
        std::thread watching;
        try {
            watching = start_thread("the watch that ends a program that does not stop", watch);
        } catch (...) {
            pthread_sigmask(SIG_SETMASK, &previous, nullptr);
            throw;
        }
        watching.detach();
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
}

void install_live_display_handlers() {
    install_interrupt_handlers();
    install(true);
}

struct RequestsKeptFromNewThreads::Saved {
    sigset_t previous;
};

RequestsKeptFromNewThreads::RequestsKeptFromNewThreads() : saved_(std::make_unique<Saved>()) {
    sigset_t set;
    sigemptyset(&set);
    for (const Handled& signal : handled) {
        sigaddset(&set, signal.number);
    }
    pthread_sigmask(SIG_BLOCK, &set, &saved_->previous);
}

RequestsKeptFromNewThreads::~RequestsKeptFromNewThreads() {
    pthread_sigmask(SIG_SETMASK, &saved_->previous, nullptr);
}

void stop_as_the_shell_asked() {
    ::raise(SIGSTOP);  // SIGCONT goes on from here
}

std::chrono::nanoseconds thread_cpu_time() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void ignore_broken_pipes() {
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    sigaction(SIGPIPE, &ignored, nullptr);
}

int interrupt_requests() {
    return requests.load();
}

int interrupted_status() {
    return 128 + latest_signal.load();
}

bool hung_up() {
    return hang_up.load();
}

bool give_up_waiting() {
    return interrupt_requests() >= 2 || hung_up();
}

bool take_stop_request() {
    return stop_requested.exchange(false);
}

bool take_resize() {
    return resized.exchange(false);
}

int wake_descriptor() {
    return wake_pipe[0];
}

void wake_display() {
    poke(wake_pipe[1]);
}

void drain_wake() {
    char bytes[64];
    while (wake_pipe[0] >= 0 && ::read(wake_pipe[0], bytes, sizeof bytes) > 0) {
    }
}

void set_last_resort(void (*clean_up)()) {
    last_resort.store(clean_up);
}
