#pragma once
// TAheadQueue: the hand-out bookkeeping shared by the runs that let workers work ahead
// of them (decoding entries while testing or extracting, compressing files while
// adding). The run visits positions 0..count-1 in order on its own thread; the queue
// hands the positions after the current one to a worker pool and gives the run the
// finished job when it comes to a position.
//
// The owner supplies three steps: measure (the bytes a position would hold in memory,
// none when it is not to go ahead), prepare (what the run's thread does before a
// worker may start, none when that fails: the run then meets the position itself) and
// work (what a worker does, once per position).
//
// Going ahead must never cost the run time, so handing out is shaped by what a hand-off
// costs (a task queued, a thread woken, a wait):
// - Positions go out in batches of about batchBytes, one task each: a run of small
//   entries or files costs one hand-off per batch, not one per position.
// - The current position is never handed out: the run would only wait for it.
// - When the run comes to a position whose batch no worker has started, it takes the
//   batch back and does those positions itself, rather than wait for a worker.
// - The pool starts one thread with the first batch; another only when the run had to
//   wait for a running batch while more were queued, that is when the workers, not
//   the run, are what holds the run up.
//
// Memory: the bytes handed out stay below budget (a batch that would pass it waits,
// unless nothing else is pending: any single position may go ahead whatever its size),
// and at most tasksPerWorker batches per worker are pending.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "io/WorkerPool.h"

namespace quiba {

template <class TJob>
class TAheadQueue {
public:
    struct TSteps {
        std::function<std::optional<uint64_t>(size_t pos)> measure;
        std::function<std::unique_ptr<TJob>(size_t pos)> prepare;
        std::function<void(TJob& job, unsigned worker)> work;
    };
    struct TLimits {
        uint64_t budget = 0;
        uint64_t batchBytes = 0;
        unsigned tasksPerWorker = 1;
    };

    // whileWaiting runs every few milliseconds on the run's thread while it waits for
    // a worker (the run's cancel check, which also lets the user interface run).
    TAheadQueue(unsigned workers, TLimits limits, std::function<void()> whileWaiting, TSteps steps)
        : limits_(limits),
          whileWaiting_(std::move(whileWaiting)),
          steps_(std::move(steps)),
          pool_(std::make_unique<TWorkerPool>(workers))
    {
    }
    TAheadQueue(const TAheadQueue&) = delete;
    TAheadQueue& operator=(const TAheadQueue&) = delete;

    size_t Current() const { return current_; }
    // The threads started so far (for tests).
    unsigned StartedWorkers() { return pool_->Started(); }

    // A run of count positions begins; nothing is handed out yet.
    void Start(size_t count)
    {
        for (size_t i = 0; i < slots_.size(); ++i)
            Release(i);
        slots_.clear();
        slots_.resize(count);
        current_ = next_ = 0;
        pendingTasks_ = 0;
        pendingBytes_ = 0;
    }

    // The run is at position pos: earlier results go, later positions are handed out.
    void MoveTo(size_t pos)
    {
        for (size_t i = current_; i < pos && i < slots_.size(); ++i)
            Release(i);
        current_ = pos;
        HandOut();
    }

    // The current position's job once its worker is done with it; none when it was not
    // handed out, its batch was taken back, or its work failed.
    std::unique_ptr<TJob> Take()
    {
        if (current_ >= slots_.size() || !slots_[current_].job)
            return nullptr;
        TSlot& slot = slots_[current_];
        TWorkerPool::TTicket& ticket = *slot.batch->ticket;
        if (!ticket.WaitFor(std::chrono::milliseconds(0)) && !ticket.Withdraw()) {
            // A worker is at it: the workers are behind, so one more may help with
            // the batches after it.
            pool_->Grow();
            while (!ticket.WaitFor(kWaitTurn))
                whileWaiting_();
        }
        std::unique_ptr<TJob> job;
        if (ticket.Ran() && slot.done)
            job = std::move(slot.job);
        Release(current_);
        HandOut();
        return job;
    }

private:
    static constexpr auto kWaitTurn = std::chrono::milliseconds(20);

    struct TSlot;
    struct TBatch {
        std::vector<TSlot*> slots;  // fixed before the batch is handed out
        unsigned open = 0;          // its positions not yet released
        std::shared_ptr<TWorkerPool::TTicket> ticket;
    };
    struct TSlot {
        std::unique_ptr<TJob> job;
        uint64_t bytes = 0;
        bool done = false;  // set by the worker, read after its ticket finished
        std::shared_ptr<TBatch> batch;
    };

    // A position's result is dropped (its worker may still be at it: the ticket is
    // waited for, so that nothing of it is left running).
    void Release(size_t pos)
    {
        TSlot& slot = slots_[pos];
        if (!slot.batch)
            return;
        slot.batch->ticket->Wait();
        pendingBytes_ -= slot.bytes;
        if (--slot.batch->open == 0)
            --pendingTasks_;
        slot = TSlot();
    }

    void HandOut()
    {
        const unsigned mostTasks = pool_->Size() * limits_.tasksPerWorker;
        if (next_ <= current_)
            next_ = current_ + 1;
        std::shared_ptr<TBatch> batch;
        uint64_t batchBytes = 0;
        while (next_ < slots_.size() && pendingTasks_ < mostTasks) {
            const std::optional<uint64_t> bytes = steps_.measure(next_);
            if (!bytes) {
                ++next_;
                continue;
            }
            if ((pendingTasks_ > 0 || batch) && pendingBytes_ + *bytes > limits_.budget)
                break;
            std::unique_ptr<TJob> job = steps_.prepare(next_);
            if (!job) {
                ++next_;
                continue;
            }
            if (!batch)
                batch = std::make_shared<TBatch>();
            TSlot& slot = slots_[next_];
            slot.job = std::move(job);
            slot.bytes = *bytes;
            slot.batch = batch;
            batch->slots.push_back(&slot);
            pendingBytes_ += *bytes;
            batchBytes += *bytes;
            ++next_;
            if (batchBytes >= limits_.batchBytes) {
                Submit(std::move(batch));
                batch.reset();
                batchBytes = 0;
            }
        }
        if (batch)
            Submit(std::move(batch));
    }

    // A failure of one position's work leaves that position to the run; the others of
    // its batch go on.
    void Submit(std::shared_ptr<TBatch> batch)
    {
        batch->open = static_cast<unsigned>(batch->slots.size());
        TBatch* raw = batch.get();
        batch->ticket = pool_->Submit([this, raw](unsigned worker) {
            for (TSlot* slot : raw->slots) {
                try {
                    steps_.work(*slot->job, worker);
                    slot->done = true;
                } catch (...) {
                }
            }
        });
        ++pendingTasks_;
    }

    TLimits limits_;
    std::function<void()> whileWaiting_;
    TSteps steps_;
    std::vector<TSlot> slots_;
    size_t current_ = 0;
    size_t next_ = 0;  // the first position not yet looked at for handing out
    unsigned pendingTasks_ = 0;
    uint64_t pendingBytes_ = 0;
    // Declared last: its threads end before anything they use goes.
    std::unique_ptr<TWorkerPool> pool_;
};

}  // namespace quiba
