// The worker pool and the spill buffer the engine's parallel runs are built on.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "TestSupport.h"
#include "base/Exception.h"
#include "io/SpillBuffer.h"
#include "io/WorkerPool.h"
#include "platform/NativePath.h"

using namespace quiba;
using namespace quiba::test;

namespace {

TEST(WorkerPool, RunsEveryTaskOnItsOwnWorkersAndKeepsTheirErrors)
{
    std::vector<std::shared_ptr<TWorkerPool::TTicket>> tickets;
    std::vector<unsigned> ranOn(64, 99);
    {
        TWorkerPool pool(3);
        ASSERT_EQ(pool.Size(), 3u);
        for (unsigned i = 0; i < ranOn.size(); ++i)
            tickets.push_back(pool.Submit([&ranOn, i](unsigned worker) {
                ranOn[i] = worker;
                if (i % 10 == 7)
                    throw Exception("task " + std::to_string(i));
            }));
        for (auto& t : tickets)
            t->Wait();
    }
    for (unsigned i = 0; i < ranOn.size(); ++i) {
        EXPECT_LT(ranOn[i], 3u) << i;
        EXPECT_TRUE(tickets[i]->Ran());
        EXPECT_EQ(tickets[i]->Error() != nullptr, i % 10 == 7) << i;
    }
    try {
        std::rethrow_exception(tickets[17]->Error());
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "task 17");
    }
}

// The pool's end waits for the running task and drops the queued ones, whose tickets
// then say so.
TEST(WorkerPool, EndingDropsQueuedTasks)
{
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    std::vector<std::shared_ptr<TWorkerPool::TTicket>> tickets;
    std::thread releaser;
    {
        TWorkerPool pool(1);
        tickets.push_back(pool.Submit([&](unsigned) {
            started = true;
            while (!release)
                std::this_thread::yield();
            ++ran;
        }));
        for (int i = 0; i < 5; ++i)
            tickets.push_back(pool.Submit([&](unsigned) { ++ran; }));
        while (!started)
            std::this_thread::yield();
        EXPECT_FALSE(tickets[0]->WaitFor(std::chrono::milliseconds(10)));
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            release = true;
        });
    }
    releaser.join();
    EXPECT_TRUE(tickets[0]->Ran());
    for (auto& t : tickets)
        EXPECT_TRUE(t->WaitFor(std::chrono::milliseconds(0)));
    int dropped = 0;
    for (size_t i = 1; i < tickets.size(); ++i)
        dropped += tickets[i]->Ran() ? 0 : 1;
    EXPECT_EQ(dropped, 5);
    EXPECT_EQ(ran, 1);
}

TEST(WorkerPool, CountZeroMeansOnePerCore)
{
    EXPECT_EQ(WorkerCount(3), 3u);
    EXPECT_GE(WorkerCount(0), 1u);
    EXPECT_EQ(WorkerCount(0), std::max(1u, std::thread::hardware_concurrency()));
}

// Threads start with the first task, and another only when the caller asks for one
// while tasks wait and no thread is idle.
TEST(WorkerPool, StartsThreadsOnDemand)
{
    std::atomic<bool> release{false};
    std::atomic<int> running{0};
    TWorkerPool pool(3);
    EXPECT_EQ(pool.Started(), 0u);
    pool.Grow();  // nothing queued: no thread
    EXPECT_EQ(pool.Started(), 0u);
    const auto hold = [&](unsigned) {
        ++running;
        while (!release)
            std::this_thread::yield();
    };
    auto first = pool.Submit(hold);
    EXPECT_EQ(pool.Started(), 1u);
    while (running < 1)
        std::this_thread::yield();
    auto second = pool.Submit(hold);
    EXPECT_EQ(pool.Started(), 1u);  // queued behind the first: no thread of its own yet
    pool.Grow();
    EXPECT_EQ(pool.Started(), 2u);
    while (running < 2)
        std::this_thread::yield();
    release = true;
    first->Wait();
    second->Wait();
    EXPECT_TRUE(first->Ran() && second->Ran());
}

// A task no worker has started can be taken back: it never runs and its ticket is
// finished; a running one cannot.
TEST(WorkerPool, WithdrawnTaskNeverRuns)
{
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<int> laterRan{0};
    TWorkerPool pool(1);
    auto running = pool.Submit([&](unsigned) {
        started = true;
        while (!release)
            std::this_thread::yield();
    });
    auto queued = pool.Submit([&](unsigned) { ++laterRan; });
    while (!started)
        std::this_thread::yield();
    EXPECT_FALSE(running->Withdraw());
    EXPECT_TRUE(queued->Withdraw());
    EXPECT_TRUE(queued->WaitFor(std::chrono::milliseconds(0)));
    EXPECT_FALSE(queued->Ran());
    EXPECT_FALSE(queued->Withdraw());  // once only
    auto after = pool.Submit([&](unsigned) { ++laterRan; });
    release = true;
    after->Wait();
    running->Wait();
    EXPECT_TRUE(running->Ran());
    EXPECT_EQ(laterRan, 1);  // the task after it, not the withdrawn one
}

struct SpillRow {
    const char* label;
    size_t limit;
    std::vector<size_t> writes;  // sizes appended, then read back in the same sizes
};

class SpillBufferRows : public ::testing::TestWithParam<SpillRow> {};

// The bytes come back as written, from memory below the limit and from a temporary
// file past it; the file is gone with the buffer.
TEST_P(SpillBufferRows, GivesBackWhatWasWritten)
{
    const SpillRow& row = GetParam();
    TempDir dir;
    const std::string folder = platform::FromNativePath(dir.Path().string());
    std::string all = MixedBytes(3u << 20, 5);
    size_t total = 0;
    for (const size_t n : row.writes)
        total += n;
    ASSERT_LE(total, all.size());
    {
        TSpillBuffer buffer(folder, row.limit);
        size_t at = 0;
        for (const size_t n : row.writes) {
            buffer.Append(reinterpret_cast<const uint8_t*>(all.data()) + at, n);
            at += n;
        }
        EXPECT_EQ(buffer.Size(), total);
        EXPECT_EQ(buffer.Spilled(), total > row.limit);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), total > row.limit ? 1 : 0);
        at = 0;
        for (const size_t n : row.writes) {
            const uint8_t* got = buffer.Next(n);
            ASSERT_EQ(std::string(reinterpret_cast<const char*>(got), n), all.substr(at, n)) << at;
            at += n;
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SpillBufferRows,
    ::testing::Values(SpillRow{"in_memory", 1 << 20, {1024, 1, 70000, 1024}},
                      SpillRow{"exactly_the_limit", 4096, {1024, 3072}},
                      SpillRow{"spilled_small_pieces", 4096, std::vector<size_t>(3000, 1024)},
                      SpillRow{"spilled_pieces_larger_than_its_read_ahead", 1000, {1500000, 7, 1600000}}),
    [](const auto& info) { return std::string(info.param.label); });

// A folder where no file can be made: the spill raises an engine error.
TEST(SpillBuffer, MissingFolderRaises)
{
    TSpillBuffer buffer(platform::FromNativePath("/nonexistent/folder"), 10);
    const uint8_t bytes[20] = {};
    buffer.Append(bytes, 5);
    EXPECT_THROW(buffer.Append(bytes, 20), EStreamError);
}

}  // namespace
