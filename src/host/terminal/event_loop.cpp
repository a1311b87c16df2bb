// Keys in, pictures out, woken by the intro's thread or the keyboard.
#include "host/terminal/event_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "host/interrupt_requests.h"

WakePipe::WakePipe() {
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    read_end_ = ends[0];
    write_end_ = ends[1];
}

WakePipe::~WakePipe() {
    ::close(read_end_);
    ::close(write_end_);
}

void WakePipe::wake() const {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(write_end_, &byte, 1);
}

void WakePipe::drain() const {
    char bytes[64];
    while (::read(read_end_, bytes, sizeof bytes) > 0) {
    }
}

int EventLoop::poll_timeout_ms() const {
    if (!decoder_.waiting()) {
        return 250;  // pictures wake the loop anyway; this only bounds a missed signal
    }
    const auto since =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_byte_);
    return std::max(0, KeyDecoder::lone_escape_ms - static_cast<int>(since.count()));
}

void EventLoop::read_keys() {
    std::uint8_t bytes[256];
    const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) {
        keys_gone_ = true;  // the keyboard hung up; no more keys, and no more polling for them
        return;
    }
    if (count < 0) {
        return;
    }
    last_byte_ = Clock::now();
    for (ssize_t at = 0; at < count; ++at) {
        presenter_.type(decoder_.feed(bytes[at]));
    }
}

void EventLoop::suspend() {
    raw_mode_.suspend();
    ::raise(SIGSTOP);  // the stop the shell asked for, now that the terminal is the shell's
    raw_mode_.resume();
    renderer_.resize(raw_mode_.geometry());  // the whole picture again
}

bool EventLoop::run() {
    renderer_.resize(raw_mode_.geometry());
    // A stalled terminal is waited for until a second interrupt, or not at all after a hang-up.
    const auto give_up = [] { return interrupt_requests() >= 2 || hung_up(); };
    for (;;) {
        pollfd watched[3] = {{wake_.read_end(), POLLIN, 0},
                             {interrupt_wake_descriptor(), POLLIN, 0},
                             {STDIN_FILENO, POLLIN, 0}};
        const nfds_t count = raw_mode_.reads_keys() && !keys_gone_ ? 3 : 2;
        const int ready = ::poll(watched, count, poll_timeout_ms());
        if (ready > 0 && (watched[0].revents & POLLIN) != 0) {
            wake_.drain();
        }
        if (ready > 0 && (watched[1].revents & POLLIN) != 0) {
            drain_interrupt_wake();
        }
        if (ready > 0 && count == 3 && (watched[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            read_keys();
        }
        if (hung_up()) {
            return false;  // nobody is watching: no fade
        }
        if (take_stop_request()) {
            suspend();
        }
        if (decoder_.waiting() && poll_timeout_ms() == 0) {
            presenter_.type(decoder_.pause());
        }
        if (presenter_.count_stop_requests(interrupt_requests())) {
            return false;
        }
        if (presenter_.wants_screen_back()) {
            return true;
        }
        if (take_resize()) {
            renderer_.resize(raw_mode_.geometry());
        }
        if (const StoredPicture* picture = mailbox_.take_newest()) {
            out_.clear();
            renderer_.draw(*picture, out_);
            if (!raw_mode_.write_all(out_, give_up)) {
                return false;
            }
        }
    }
}
