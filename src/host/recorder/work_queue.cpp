// SPDX-License-Identifier: GPL-2.0-or-later
// The worker threads and their queue.
#include "host/recorder/work_queue.h"

#include <algorithm>
#include <chrono>

#include "host/interrupt_requests.h"
#include "host/run_stopped.h"
#include "host/start_thread.h"
#include "host/test_hooks.h"

namespace {

// How often a waiting owner looks for an interrupt: a signal cannot wake a condition variable.
constexpr auto interrupt_poll = std::chrono::milliseconds(20);

}  // namespace

WorkQueue::WorkQueue(unsigned workers, std::size_t depth)
    : depth_(std::max<std::size_t>(depth, 1)) {
    try {
        for (unsigned i = 0; i < std::max(workers, 1u); ++i) {
            threads_.push_back(start_thread("the encoders", [this] { work(); }));
        }
    } catch (...) {
        stop();  // the workers that did start, before the queue they work on goes
        throw;
    }
}

void WorkQueue::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    job_ready_.notify_all();
    changed_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
    threads_.clear();
}

unsigned WorkQueue::encoding_threads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 12u);
}

void WorkQueue::rethrow_failure() {
    if (failure_) {
        std::rethrow_exception(failure_);
    }
}

void WorkQueue::submit(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    wait(lock, [this] { return jobs_.size() < depth_ || failure_; });
    rethrow_failure();
    jobs_.push_back(std::move(job));
    lock.unlock();
    job_ready_.notify_one();
}

void WorkQueue::drain() {
    stop_here_for_test(TestStop::before_drain);
    std::unique_lock lock(mutex_);
    wait(lock, [this] { return (jobs_.empty() && running_ == 0) || failure_; });
    rethrow_failure();
}

void WorkQueue::throw_if_stop_requested() {
    if (interrupt_requests() > 0) {
        throw RunStopped("interrupted while the last pictures were encoded");
    }
}

void WorkQueue::wait(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done) {
    // The last jobs may end within one poll of the request: it is looked for after the wait too.
    while (!changed_.wait_for(lock, interrupt_poll, done)) {
        throw_if_stop_requested();
    }
    throw_if_stop_requested();
}

void WorkQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        job_ready_.wait(lock, [this] { return stopping_ || (!jobs_.empty() && !failure_); });
        if (stopping_) {
            return;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        if (interrupt_requests() > 0) {
            changed_.notify_all();
            continue;  // the recording is abandoned: its owner throws at its next wait
        }
        ++running_;
        lock.unlock();
        changed_.notify_all();
        std::exception_ptr failure;
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        --running_;
        if (failure && !failure_) {
            failure_ = failure;
        }
        changed_.notify_all();
    }
}
