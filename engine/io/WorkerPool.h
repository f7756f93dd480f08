#pragma once
// TWorkerPool: a fixed set of threads that run tasks in the order they were handed in.
// The engine uses it inside one run (compressing files while adding, decoding entries
// while testing or extracting); callers of the engine never see it. A task learns the
// number of the worker that runs it, so that it can use that worker's own work objects
// (compressor, decoder buffers) and share nothing with the others.
//
// Every task has a ticket the submitter waits on. A task that raises leaves its
// exception in the ticket; a task not yet started can be withdrawn through its ticket
// (the submitter then does the work itself rather than wait for a worker to come to
// it). The pool's destructor runs no task that has not started, waits for the running
// ones and ends the threads; a task that may run long checks a stop flag of its own.
//
// Threads are started on demand, not with the pool: the first task starts one, and
// each further one only when the caller asks for it (Grow), so that a run whose one
// worker keeps up never pays for threads it does not need.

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
        // Takes a task back that no worker has started: it will not run, and the
        // ticket counts as finished without having run. False when it started already.
        bool Withdraw();

    private:
        friend class TWorkerPool;
        void Finish(std::exception_ptr error, bool ran);
        // True when the task may run (it was not withdrawn); it can no longer be.
        bool Begin();
        std::mutex mutex_;
        std::condition_variable done_;
        bool started_ = false;
        bool finished_ = false;
        bool ran_ = false;
        std::exception_ptr error_;
    };

    explicit TWorkerPool(unsigned workers);
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    // The most threads the pool may run.
    unsigned Size() const { return size_; }
    // The threads started so far.
    unsigned Started();
    // Queues a task; the first one starts a thread.
    std::shared_ptr<TTicket> Submit(TTask task);
    // Starts one more thread when tasks wait in the queue and none is idle.
    void Grow();

private:
    struct TQueued {
        TTask task;
        std::shared_ptr<TTicket> ticket;
    };
    void Work(unsigned worker);
    // With mutex_ held.
    void StartThread();

    const unsigned size_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<TQueued> queue_;
    bool stopping_ = false;
    unsigned idle_ = 0;  // threads waiting for a task
    std::vector<std::thread> threads_;
};

}  // namespace quiba
