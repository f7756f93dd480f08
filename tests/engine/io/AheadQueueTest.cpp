// The hand-out bookkeeping of the runs that let workers work ahead: what goes out, in
// which batches, and what the run gets back.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "io/AheadQueue.h"

using namespace quiba;

namespace {

struct TTestJob {
    size_t pos = 0;
    bool worked = false;
    unsigned worker = 0;
};

struct QueueRow {
    const char* label;
    std::vector<int> sizes;  // bytes of each position; -1: not to go ahead
    std::set<size_t> failing;  // positions whose work raises
    std::set<size_t> unprepared;  // positions whose preparing fails
    unsigned workers;
    uint64_t batchBytes;
    uint64_t budget;
};

class AheadQueueRows : public ::testing::TestWithParam<QueueRow> {};

// Whatever the timing, each position the run comes to is either given back worked by a
// worker or left to the run, never both and never lost; a position that is not to go
// ahead, fails to be prepared or whose work fails is left to the run; the current
// position is never handed out.
TEST_P(AheadQueueRows, EveryPositionComesBackOnceOrIsLeftToTheRun)
{
    const QueueRow& row = GetParam();
    std::mutex mutex;
    std::multiset<size_t> worked;
    std::vector<size_t> prepared;
    size_t current = 0;
    TAheadQueue<TTestJob>::TSteps steps;
    steps.measure = [&](size_t pos) -> std::optional<uint64_t> {
        if (row.sizes[pos] < 0)
            return std::nullopt;
        return static_cast<uint64_t>(row.sizes[pos]);
    };
    steps.prepare = [&](size_t pos) -> std::unique_ptr<TTestJob> {
        EXPECT_GT(pos, current) << "the current position was handed out";
        prepared.push_back(pos);
        if (row.unprepared.count(pos))
            return nullptr;
        auto job = std::make_unique<TTestJob>();
        job->pos = pos;
        return job;
    };
    steps.work = [&](TTestJob& job, unsigned worker) {
        {
            std::lock_guard lock(mutex);
            worked.insert(job.pos);
        }
        if (row.failing.count(job.pos))
            throw std::runtime_error("failed");
        job.worked = true;
        job.worker = worker;
    };
    TAheadQueue<TTestJob>::TLimits limits;
    limits.budget = row.budget;
    limits.batchBytes = row.batchBytes;
    limits.tasksPerWorker = 2;
    std::set<size_t> taken;
    {
        TAheadQueue<TTestJob> queue(row.workers, limits, [] {}, std::move(steps));
        queue.Start(row.sizes.size());
        for (size_t pos = 0; pos < row.sizes.size(); ++pos) {
            current = pos;
            queue.MoveTo(pos);
            if (std::unique_ptr<TTestJob> job = queue.Take()) {
                EXPECT_EQ(job->pos, pos);
                EXPECT_TRUE(job->worked);
                EXPECT_LT(job->worker, row.workers);
                taken.insert(pos);
            }
        }
        EXPECT_LE(queue.StartedWorkers(), row.workers);
    }
    for (size_t pos = 0; pos < row.sizes.size(); ++pos) {
        EXPECT_LE(worked.count(pos), 1u) << "position " << pos << " worked twice";
        const bool mayGoAhead = pos > 0 && row.sizes[pos] >= 0 && !row.failing.count(pos) && !row.unprepared.count(pos);
        if (!mayGoAhead) {
            EXPECT_FALSE(taken.count(pos)) << "position " << pos;
        }
        if (taken.count(pos)) {
            EXPECT_EQ(worked.count(pos), 1u) << "position " << pos;
        }
    }
    EXPECT_EQ(std::set<size_t>(prepared.begin(), prepared.end()).size(), prepared.size()) << "prepared twice";
}

std::vector<int> Sizes(size_t count, int size, int every = 0)
{
    std::vector<int> sizes(count, size);
    for (size_t i = 0; every > 0 && i < count; i += static_cast<size_t>(every))
        sizes[i] = -1;
    return sizes;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AheadQueueRows,
    ::testing::Values(QueueRow{"small_batches_two_workers", Sizes(500, 100), {}, {}, 2, 1000, 1 << 20},
                      QueueRow{"one_position_per_batch", Sizes(200, 5000), {}, {}, 2, 1000, 1 << 20},
                      QueueRow{"some_stay_with_the_run", Sizes(300, 300, 3), {7, 8, 100}, {20, 21}, 3, 2000, 1 << 20},
                      QueueRow{"budget_smaller_than_one_position", Sizes(60, 5000), {}, {}, 2, 1000, 100},
                      QueueRow{"one_worker", Sizes(300, 700, 5), {1}, {2}, 1, 4000, 20000}),
    [](const auto& info) { return std::string(info.param.label); });

// Positions go out in batches of about batchBytes, at most tasksPerWorker batches per
// worker; and when the run has to wait for a running batch while others are queued, a
// second worker starts on them.
TEST(AheadQueue, BatchesByBytesAndStartsASecondWorkerWhenTheRunWaits)
{
    std::atomic<bool> firstStarted{false};
    std::atomic<bool> secondWorkerRan{false};
    std::vector<size_t> prepared;
    TAheadQueue<TTestJob>::TSteps steps;
    steps.measure = [](size_t) -> std::optional<uint64_t> { return 100; };
    steps.prepare = [&](size_t pos) {
        prepared.push_back(pos);
        auto job = std::make_unique<TTestJob>();
        job->pos = pos;
        return job;
    };
    steps.work = [&](TTestJob& job, unsigned worker) {
        if (worker == 1)
            secondWorkerRan = true;
        if (job.pos == 1) {
            firstStarted = true;
            while (!secondWorkerRan)
                std::this_thread::yield();
        }
        job.worked = true;
        job.worker = worker;
    };
    TAheadQueue<TTestJob>::TLimits limits;
    limits.budget = 1 << 20;
    limits.batchBytes = 1000;  // ten positions
    limits.tasksPerWorker = 2;
    TAheadQueue<TTestJob> queue(2, limits, [] {}, std::move(steps));
    queue.Start(100);
    queue.MoveTo(0);
    // Four batches of ten, from the position after the current one.
    ASSERT_EQ(prepared.size(), 40u);
    EXPECT_EQ(prepared.front(), 1u);
    EXPECT_EQ(prepared.back(), 40u);
    EXPECT_EQ(queue.StartedWorkers(), 1u);
    EXPECT_EQ(queue.Take(), nullptr);  // the current position is the run's own
    while (!firstStarted)
        std::this_thread::yield();
    queue.MoveTo(1);
    const std::unique_ptr<TTestJob> job = queue.Take();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->pos, 1u);
    EXPECT_EQ(job->worker, 0u);
    EXPECT_EQ(queue.StartedWorkers(), 2u);
    EXPECT_TRUE(secondWorkerRan);
}

}  // namespace
