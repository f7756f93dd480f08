/*
 * Runs queued tasks on threads started on demand: Submit queues a task with a fresh ticket and
 * starts the first thread, Grow adds one only while tasks wait and no thread is idle, and each
 * thread loops in Work taking tasks from the front. One mutex guards the queue, idle count, stop
 * flag and thread list; each ticket has its own mutex and condition, so waiting on a task never
 * holds the pool's lock.
 */
#include "io/WorkerPool.h"

#include <algorithm>

namespace quiba {

unsigned WorkerCount(unsigned n)
{
    if (n != 0)
        return n;
    // hardware_concurrency may report 0 when it cannot tell, so max keeps at least one worker.
    return std::max(1u, std::thread::hardware_concurrency());
}

bool TWorkerPool::TTicket::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, timeout, [this] { return finished_; });
}

void TWorkerPool::TTicket::Wait()
{
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return finished_; });
}

bool TWorkerPool::TTicket::Withdraw()
{
    {
        std::lock_guard lock(mutex_);
        // Once a worker has passed Begin the task can no longer be taken back; finished_ set here
        // makes a later Begin return false, so the worker skips the task.
        if (started_ || finished_)
            return false;
        finished_ = true;
        ran_ = false;
    }
    done_.notify_all();
    return true;
}

bool TWorkerPool::TTicket::Begin()
{
    std::lock_guard lock(mutex_);
    if (finished_)
        return false;
    started_ = true;
    return true;
}

void TWorkerPool::TTicket::Finish(std::exception_ptr error, bool ran)
{
    {
        std::lock_guard lock(mutex_);
        error_ = std::move(error);
        ran_ = ran;
        finished_ = true;
    }
    done_.notify_all();
}

TWorkerPool::TWorkerPool(unsigned workers) : size_(workers)
{
    threads_.reserve(workers);
}

TWorkerPool::~TWorkerPool()
{
    std::deque<TQueued> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
    }
    wake_.notify_all();
    for (TQueued& item : dropped) {
        // Begin fails for a ticket withdrawn meanwhile; every other dropped task is marked
        // finished without having run, which wakes its waiters.
        if (item.ticket->Begin())
            item.ticket->Finish(nullptr, false);
    }
    // No thread is started once stopping_ is set, so the list no longer changes.
    for (std::thread& thread : threads_)
        thread.join();
}

unsigned TWorkerPool::Started()
{
    std::lock_guard lock(mutex_);
    return static_cast<unsigned>(threads_.size());
}

void TWorkerPool::StartThread()
{
    // Workers are numbered in start order, so the third thread started gets 2 and every number
    // stays below size_, fit to index per-worker objects.
    const auto worker = static_cast<unsigned>(threads_.size());
    threads_.emplace_back([this, worker] { Work(worker); });
}

void TWorkerPool::Grow()
{
    std::lock_guard lock(mutex_);
    if (!stopping_ && idle_ == 0 && !queue_.empty() && threads_.size() < size_)
        StartThread();
}

std::shared_ptr<TWorkerPool::TTicket> TWorkerPool::Submit(TTask task)
{
    auto ticket = std::make_shared<TTicket>();
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(task), ticket});
        if (threads_.empty() && size_ > 0)
            StartThread();
        // A thread that is busy takes the task when it is done: waking nobody spares
        // a system call per task.
        wake = idle_ > 0;
    }
    if (wake)
        wake_.notify_one();
    return ticket;
}

void TWorkerPool::Work(unsigned worker)
{
    for (;;) {
        TQueued item;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            // While waiting, this thread is counted in idle_, which Submit reads to decide on a
            // notify and Grow to decide against a new thread.
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            --idle_;
            // The destructor emptied the queue in the same locked step that set stopping_, so a
            // stopping thread leaves no task behind.
            if (stopping_)
                return;
            item = std::move(queue_.front());
            queue_.pop_front();
        }
        if (!item.ticket->Begin())
            continue;  // withdrawn by its submitter
        std::exception_ptr error;
        try {
            item.task(worker);
        } catch (...) {
            error = std::current_exception();
        }
        item.ticket->Finish(error, true);
    }
}

}  // namespace quiba
