#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace quarvel {

// Threads that help the calling thread with one job at a time. They are
// started when first needed and kept for the life of the program, so a
// plot does not pay for starting threads.
class WorkerPool {
  public:
    // The one pool of the program.
    static WorkerPool& Shared();

    WorkerPool() = default;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();

    // One job owns the pool at a time, from TryAcquire to Release:
    // TryAcquire is false while another job holds it, and the caller then
    // does the work alone (this also keeps a nested plot from waiting on
    // the pool its outer plot holds).
    bool TryAcquire();
    void Release();

    // Runs work(context) on up to `helpers` pool threads at once (starting
    // more threads when the pool has fewer) and returns how many take part:
    // fewer when the system cannot start more threads, down to none (the
    // caller then does the work alone). Returns at once; Wait returns when
    // every helper has returned from work. Only the owner calls these, and
    // every Start is followed by a Wait. work must not throw.
    int Start(int helpers, void (*work)(void*), void* context);
    void Wait();

  private:
    void Serve(int index);

    std::mutex ownerLock_;

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::vector<std::thread> threads_;
    unsigned long long round_ = 0;  // counts the jobs started
    int helpers_ = 0;               // pool threads that take part in this round
    int running_ = 0;               // of those, the ones not yet returned
    void (*work_)(void*) = nullptr;
    void* context_ = nullptr;
    bool quitting_ = false;
};

// The processors this program may run on (at least 1).
int AvailableProcessors();

// Runs (job.*callerPart)() on the calling thread and Job::Help(&job) on up
// to threads - 1 of the shared pool's helpers; when the caller's part ends,
// however it ends, job.Stop() tells the helpers to take no more work and
// they are waited for. Returns the threads that took part. The pool is busy
// only when a plot runs inside another (or on another thread); this one
// then computes alone.
template <class Job>
int RunOnPool(Job& job, int threads, void (Job::*callerPart)()) {
    WorkerPool& pool = WorkerPool::Shared();
    const bool helped = threads > 1 && pool.TryAcquire();
    int helpers = 0;
    struct Finish {
        Job& job;
        WorkerPool& pool;
        bool helped;
        ~Finish() {
            job.Stop();
            if (helped) {
                pool.Wait();
                pool.Release();
            }
        }
    };
    {
        Finish finish{job, pool, helped};
        if (helped) {
            helpers = pool.Start(threads - 1, &Job::Help, &job);
        }
        (job.*callerPart)();
    }
    return 1 + helpers;
}

}  // namespace quarvel
