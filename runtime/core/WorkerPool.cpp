#include "runtime/core/WorkerPool.h"

#include <sched.h>

#include <algorithm>
#include <new>
#include <system_error>

namespace quarvel {

WorkerPool& WorkerPool::Shared() {
    static WorkerPool pool;
    return pool;
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        quitting_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) {
        thread.join();
    }
}

bool WorkerPool::TryAcquire() {
    return ownerLock_.try_lock();
}

void WorkerPool::Release() {
    ownerLock_.unlock();
}

int WorkerPool::Start(int helpers, void (*work)(void*), void* context) {
    std::lock_guard<std::mutex> guard(lock_);
    while (static_cast<int>(threads_.size()) < helpers) {
        try {
            threads_.emplace_back(&WorkerPool::Serve, this, static_cast<int>(threads_.size()));
        } catch (const std::system_error&) {
            // No more threads to be had (a limit on processes or on memory
            // for their stacks): the job runs on those there are.
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    helpers = std::min(helpers, static_cast<int>(threads_.size()));
    work_ = work;
    context_ = context;
    helpers_ = helpers;
    running_ = helpers;
    ++round_;
    wake_.notify_all();
    return helpers;
}

void WorkerPool::Wait() {
    std::unique_lock<std::mutex> guard(lock_);
    finished_.wait(guard, [this] { return running_ == 0; });
}

void WorkerPool::Serve(int index) {
    unsigned long long seen = 0;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        wake_.wait(guard, [&] { return quitting_ || (round_ != seen && index < helpers_); });
        if (quitting_) {
            return;
        }
        seen = round_;
        void (*work)(void*) = work_;
        void* context = context_;
        guard.unlock();
        work(context);
        guard.lock();
        if (--running_ == 0) {
            finished_.notify_all();
        }
    }
}

int AvailableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return count;
        }
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? static_cast<int>(hardware) : 1;
}

}  // namespace quarvel
