#pragma once
// TAheadQueue: the hand-out bookkeeping shared by the runs that let workers work ahead
// of them (decoding entries while testing or extracting, compressing files while
// adding). The run visits positions 0..count-1 in order on its own thread; the queue
// hands the positions after the current one to a worker pool, within a memory budget
// and a number of jobs per worker, and gives the run the finished job when it comes to
// a position.
//
// The owner supplies three steps: measure (the bytes a position would hold in memory,
// none when it is not to go ahead), prepare (what the run's thread does before a
// worker may start, none when that fails: the run then meets the position itself) and
// work (what a worker does). A job that is handed out before the budget would allow is
// the only one pending, so any single position may go ahead whatever its size.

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

    // whileWaiting runs every few milliseconds on the run's thread while it waits for
    // a worker (the run's cancel check, which also lets the user interface run).
    TAheadQueue(unsigned workers, unsigned perWorker, uint64_t budget, std::function<void()> whileWaiting,
                TSteps steps)
        : perWorker_(perWorker),
          budget_(budget),
          whileWaiting_(std::move(whileWaiting)),
          steps_(std::move(steps)),
          pool_(std::make_unique<TWorkerPool>(workers))
    {
    }
    TAheadQueue(const TAheadQueue&) = delete;
    TAheadQueue& operator=(const TAheadQueue&) = delete;

    unsigned Workers() const { return pool_->Size(); }
    size_t Current() const { return current_; }

    // A run of count positions begins; nothing is handed out yet.
    void Start(size_t count)
    {
        for (size_t i = 0; i < slots_.size(); ++i)
            Release(i);
        slots_.clear();
        slots_.resize(count);
        current_ = next_ = 0;
        pending_ = 0;
        pendingBytes_ = 0;
    }

    // The run is at position pos: earlier results go, later positions are handed out.
    void MoveTo(size_t pos)
    {
        for (size_t i = current_; i < pos && i < slots_.size(); ++i)
            Release(i);
        current_ = pos;
        if (next_ < current_)
            next_ = current_;
        HandOut();
    }

    // The current position's job once its worker is done with it; none when it was not
    // handed out or its work failed.
    std::unique_ptr<TJob> Take()
    {
        if (current_ >= slots_.size() || !slots_[current_].job)
            return nullptr;
        TSlot& slot = slots_[current_];
        while (!slot.ticket->WaitFor(kWaitTurn))
            whileWaiting_();
        std::unique_ptr<TJob> job;
        if (slot.ticket->Ran() && !slot.ticket->Error())
            job = std::move(slot.job);
        Release(current_);
        // A result taken frees room for more work.
        HandOut();
        return job;
    }

private:
    static constexpr auto kWaitTurn = std::chrono::milliseconds(20);

    struct TSlot {
        std::unique_ptr<TJob> job;
        uint64_t bytes = 0;
        std::shared_ptr<TWorkerPool::TTicket> ticket;
        bool scheduled = false;
    };

    // A position's result is dropped (its worker may still be at it: the ticket is
    // waited for, so that nothing of it is left running).
    void Release(size_t pos)
    {
        TSlot& slot = slots_[pos];
        if (!slot.scheduled)
            return;
        slot.ticket->Wait();
        --pending_;
        pendingBytes_ -= slot.bytes;
        slot = TSlot();
    }

    void HandOut()
    {
        const unsigned most = pool_->Size() * perWorker_ + 1;  // the current position and those ahead
        while (next_ < slots_.size() && pending_ < most) {
            const std::optional<uint64_t> bytes = steps_.measure(next_);
            if (!bytes) {
                ++next_;
                continue;
            }
            if (pending_ > 0 && pendingBytes_ + *bytes > budget_)
                break;
            std::unique_ptr<TJob> job = steps_.prepare(next_);
            if (!job) {
                ++next_;
                continue;
            }
            TSlot& slot = slots_[next_];
            TJob* raw = job.get();
            slot.job = std::move(job);
            slot.bytes = *bytes;
            slot.scheduled = true;
            slot.ticket = pool_->Submit([this, raw](unsigned worker) { steps_.work(*raw, worker); });
            ++pending_;
            pendingBytes_ += *bytes;
            ++next_;
        }
    }

    unsigned perWorker_;
    uint64_t budget_;
    std::function<void()> whileWaiting_;
    TSteps steps_;
    std::vector<TSlot> slots_;
    size_t current_ = 0;
    size_t next_ = 0;  // the first position not yet looked at for handing out
    unsigned pending_ = 0;
    uint64_t pendingBytes_ = 0;
    // Declared last: its threads end before anything they use goes.
    std::unique_ptr<TWorkerPool> pool_;
};

}  // namespace quiba
