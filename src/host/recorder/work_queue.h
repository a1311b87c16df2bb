// SPDX-License-Identifier: GPL-2.0-or-later
// A few worker threads behind a bounded queue, so the intro's thread hands off encoding and
// goes on making pictures. One worker keeps the jobs in order; more run them side by side.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkQueue {
  public:
    // `depth` jobs may wait before submit() blocks, which bounds the memory a recording holds.
    WorkQueue(unsigned workers, std::size_t depth);
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;
    // Drops the jobs still waiting and joins the workers; used when a recording is abandoned.
    ~WorkQueue() { stop(); }
    // The same, for an owner that must stop the workers before it takes down what they use.
    void stop();

    // Throws the first failure of any job instead of queueing more work after it. Both waits
    // end with RunStopped on an interrupt; the owner then abandons the work.
    void submit(std::function<void()> job);
    // Runs every queued job to its end, then throws the first failure if there was one. A stop
    // request during the drain ends it with RunStopped even when the last job was done just then,
    // and no job starts after one, so no more of the recording reaches the disk.
    void drain();

    // RunStopped once a stop request came: what a sink calls last before its file takes the
    // target's place, so a request at any moment until then keeps the old file.
    static void throw_if_stop_requested();

    // Workers for encoding that scales with cores: one a core, since the intro's own thread
    // spends its time mostly handing pictures over.
    static unsigned encoding_threads();

  private:
    void work();
    void rethrow_failure();
    void wait(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done);

    std::mutex mutex_;
    // Workers wait for jobs on job_ready_, one woken a job; the owner waits on changed_ for room
    // in the queue or for the work to end.
    std::condition_variable job_ready_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    std::size_t depth_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};
