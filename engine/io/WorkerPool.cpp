#include "io/WorkerPool.h"

#include <algorithm>

namespace quiba {

unsigned WorkerCount(unsigned n)
{
    if (n != 0)
        return n;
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

TWorkerPool::TWorkerPool(unsigned workers)
{
    threads_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i)
        threads_.emplace_back([this, i] { Work(i); });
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
    for (TQueued& item : dropped)
        item.ticket->Finish(nullptr, false);
    for (std::thread& thread : threads_)
        thread.join();
}

std::shared_ptr<TWorkerPool::TTicket> TWorkerPool::Submit(TTask task)
{
    auto ticket = std::make_shared<TTicket>();
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(task), ticket});
    }
    wake_.notify_one();
    return ticket;
}

void TWorkerPool::Work(unsigned worker)
{
    for (;;) {
        TQueued item;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            item = std::move(queue_.front());
            queue_.pop_front();
        }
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
