// SPDX-License-Identifier: GPL-2.0-or-later
// The requests on Windows: the console's control handler counts Ctrl+C, Ctrl+Break, the console
// closed, log-off and shut-down as stop requests, and the wake is an event. The handler runs on a
// thread of the system's, so after a second request it may end the program itself once the
// program had a second to do it.
#include <windows.h>

#include <atomic>

#include "host/interrupt_requests.h"
#include "host/output.h"
#include "host/program_name.h"
#include "host/report.h"
#include "host/windows/wake_event.h"

namespace {

std::atomic<int> requests{0};
std::atomic<int> latest_status{130};
std::atomic<void (*)()> last_resort{nullptr};
HANDLE wake = nullptr;

// The status the shells give a program each event ended: Ctrl+C as SIGINT's 130, the rest as
// SIGTERM's 143 (a console closed, a log-off, a shut-down) or SIGBREAK's 149.
int status_of(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            return 130;
        case CTRL_BREAK_EVENT:
            return 149;
        default:
            return 143;
    }
}

BOOL WINAPI count_request(DWORD event) {
    latest_status.store(status_of(event));
    const int count = requests.fetch_add(1) + 1;
    if (wake != nullptr) {
        SetEvent(wake);
    }
    // The system ends a program whose handler returns from a close, log-off or shut-down at
    // once, so those wait here for the fade; it gives them a few seconds.
    const bool ends_on_return = event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT;
    if (count >= 2 || ends_on_return) {
        Sleep(count >= 2 ? 1000 : 5000);
        if (void (*clean_up)() = last_resort.load()) {
            clean_up();
        }
        if (count >= 2) {
            if (!failure_reported()) {
                constexpr char line[] = PROGRAM_NAME ": interrupted\n";
                write_without_waiting(2, line, sizeof line - 1);
            }
            ExitProcess(static_cast<UINT>(interrupted_status()));
        }
    }
    return TRUE;
}

}  // namespace

void install_interrupt_handlers() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    SetConsoleCtrlHandler(count_request, TRUE);
}

void install_live_display_handlers() {
    install_interrupt_handlers();
}

struct RequestsKeptFromNewThreads::Saved {};

// The control handler runs on a thread of its own: no thread of ours takes a request.
RequestsKeptFromNewThreads::RequestsKeptFromNewThreads() = default;
RequestsKeptFromNewThreads::~RequestsKeptFromNewThreads() = default;

void stop_as_the_shell_asked() {}

std::chrono::nanoseconds thread_cpu_time() {
    FILETIME created{}, ended{}, kernel{}, user{};
    GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
    const auto ticks = [](FILETIME time) {
        return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    };
    return std::chrono::nanoseconds((ticks(kernel) + ticks(user)) * 100);
}

void ignore_broken_pipes() {}

int interrupt_requests() {
    return requests.load();
}

int interrupted_status() {
    return latest_status.load();
}

bool hung_up() {
    return false;
}

bool give_up_waiting() {
    return interrupt_requests() >= 2;
}

bool take_stop_request() {
    return false;
}

bool take_resize() {
    return false;
}

int wake_descriptor() {
    return wake != nullptr ? 0 : -1;
}

void* wake_event() {
    return wake;
}

void wake_display() {
    if (wake != nullptr) {
        SetEvent(wake);
    }
}

void drain_wake() {
    if (wake != nullptr) {
        ResetEvent(wake);
    }
}

void set_last_resort(void (*clean_up)()) {
    last_resort.store(clean_up);
}
