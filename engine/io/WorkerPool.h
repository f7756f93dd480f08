#pragma once
// TWorkerPool: a fixed set of threads that run tasks in the order they were handed in.
// The engine uses it inside one run (compressing files while adding, decoding entries
// while testing or extracting); callers of the engine never see it. A task learns the
// number of the worker that runs it, so that it can use that worker's own work objects
// (compressor, decoder buffers) and share nothing with the others.
//
// Every task has a ticket the submitter waits on. A task that raises leaves its
// exception in the ticket. The pool's destructor runs no task that has not started,
// waits for the running ones and ends the threads; a task that may run long checks a
// stop flag of its own.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quiba {

// Workers to use for a setting of n: n itself, or one per core when n is 0 (at least 1).
unsigned WorkerCount(unsigned n);

class TWorkerPool {
public:
    using TTask = std::function<void(unsigned worker)>;

    class TTicket {
    public:
        // True once the task ended (or was dropped by the pool's end); waits at most
        // timeout.
        bool WaitFor(std::chrono::milliseconds timeout);
        void Wait();
        // The exception the task raised, if any (after the wait).
        std::exception_ptr Error() const { return error_; }
        bool Ran() const { return ran_; }

    private:
        friend class TWorkerPool;
        void Finish(std::exception_ptr error, bool ran);
        std::mutex mutex_;
        std::condition_variable done_;
        bool finished_ = false;
        bool ran_ = false;
        std::exception_ptr error_;
    };

    explicit TWorkerPool(unsigned workers);
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    unsigned Size() const { return static_cast<unsigned>(threads_.size()); }
    std::shared_ptr<TTicket> Submit(TTask task);

private:
    struct TQueued {
        TTask task;
        std::shared_ptr<TTicket> ticket;
    };
    void Work(unsigned worker);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<TQueued> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace quiba
