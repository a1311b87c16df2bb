// Signal handlers that only count.
#include "host/interrupt_requests.h"

#include <csignal>

namespace {

std::atomic<int> requests{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free state");

extern "C" void count_request(int) {
    requests.fetch_add(1);
}

}  // namespace

void install_interrupt_handlers() {
    struct sigaction action {};
    action.sa_handler = count_request;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking read or sleep returns, so the count is seen
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int interrupt_requests() {
    return requests.load();
}
