// Sorted views and the master list are built in O(n log n), yet give exactly the
// order that inserting entry by entry with bisection gives, ties included.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "format/EntryLists.h"
#include "format/SortedZip.h"

using namespace quiba;

namespace {

// A master list of random entries with many ties in every key: few names, few
// directories, few dates, few sizes (zero included).
std::unique_ptr<TSortedZip> RandomMaster(std::mt19937& rng, int count)
{
    auto master = std::make_unique<TSortedZip>(dupError, true);
    std::uniform_int_distribution<int> small(0, 5);
    const char* names[] = {"a.txt", "B.txt", "b.TXT", "c", "", "readme"};
    const char* dirs[] = {"", "x\\", "X\\", "x\\y\\", "z\\", ""};
    std::vector<uint32_t> offsets(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        offsets[static_cast<size_t>(i)] = static_cast<uint32_t>(i) * 50;
    std::shuffle(offsets.begin(), offsets.end(), rng);
    for (int i = 0; i < count; ++i) {
        auto e = std::make_unique<TZipHeaderInfo>();
        e->SetDirectory(dirs[small(rng)]);
        e->SetFileName(names[small(rng)]);
        // Some dates are not real calendar dates (day 0 / February 30): they count as 0.
        const uint32_t dates[] = {0x5A8B6C21, 0x5A8B6C22, 0x21000000, 0x5A5D0000, 0x5A8B6C21, 0};
        e->DosDateTime = dates[small(rng)];
        e->UncompressedSize = static_cast<uint32_t>(small(rng)) * 100;
        e->CompressedSize = static_cast<uint32_t>(small(rng)) * 37;
        e->DiskStart = static_cast<uint16_t>(small(rng) / 3);
        e->LocalHeaderOffset = offsets[static_cast<size_t>(i)];
        master->Add(e.release());
    }
    return master;
}

std::vector<const TZipHeaderInfo*> Sequence(const TSortedZip& list)
{
    return std::vector<const TZipHeaderInfo*>(list.begin(), list.end());
}

TEST(VOZEvOvoViews, FastBuildEqualsBisectionInsertionForEveryMode)
{
    std::mt19937 rng(20240611);
    for (int round = 0; round < 40; ++round) {
        const int count = 1 + static_cast<int>(rng() % 300);
        auto master = RandomMaster(rng, count);
        for (int mode = ByName; mode < ByNone; ++mode) {
            const auto m = static_cast<TZipSortMode>(mode);
            const auto fast = BuildSortedView(*master, m);
            const auto reference = BuildSortedViewByInsertion(*master, m);
            ASSERT_EQ(Sequence(*fast), Sequence(*reference)) << "mode " << mode << " round " << round;
            EXPECT_EQ(fast->SortType, m);
            EXPECT_FALSE(fast->OwnsItems);
            EXPECT_EQ(fast->Duplicates, dupAccept);
        }
    }
}

TEST(VOZEvOvoViews, MasterListInAnyArrivalOrderAndDuplicatesRefused)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::pair<uint16_t, uint32_t>> keys;
        for (int i = 0; i < 200; ++i)
            keys.emplace_back(static_cast<uint16_t>(rng() % 3), static_cast<uint32_t>(rng() % 100000));
        TMasterListBuilder builder;
        TSortedZip reference(dupError, true);
        for (const auto& [disk, offset] : keys) {
            auto e = std::make_unique<TZipHeaderInfo>();
            e->DiskStart = disk;
            e->LocalHeaderOffset = offset;
            auto copy = std::make_unique<TZipHeaderInfo>(*e);
            bool referenceTook = true;
            try {
                reference.Add(copy.get());
                copy.release();
            } catch (const EListError&) {
                referenceTook = false;
            }
            EXPECT_EQ(builder.Add(e), referenceTook);
        }
        TSortedZip master(dupError, true);
        builder.MoveInto(master);
        ASSERT_EQ(master.Count(), reference.Count());
        for (int i = 0; i < master.Count(); ++i) {
            EXPECT_EQ(master[i]->DiskStart, reference[i]->DiskStart);
            EXPECT_EQ(master[i]->LocalHeaderOffset, reference[i]->LocalHeaderOffset);
        }
    }
}

// 50,000 entries arriving back to front (the worst case for insertion into a vector)
// and every view of them. Quadratic work would take minutes here.
TEST(VOZEvOvoViews, FiftyThousandEntriesStayFast)
{
    const int count = 50000;
    const auto start = std::chrono::steady_clock::now();
    TMasterListBuilder builder;
    for (int i = count - 1; i >= 0; --i) {
        auto e = std::make_unique<TZipHeaderInfo>();
        // Names are costly to set; a few distinct ones give long runs of ties.
        if (i % 100 == 0)
            e->SetFileName("file" + std::to_string(i % 7) + ".txt");
        e->LocalHeaderOffset = static_cast<uint32_t>(i) * 40;
        e->UncompressedSize = static_cast<uint32_t>(i % 1000);
        e->CompressedSize = static_cast<uint32_t>(i % 300);
        e->DosDateTime = 0x5A8B0000u + static_cast<uint32_t>(i % 5000);
        ASSERT_TRUE(builder.Add(e));
    }
    TSortedZip master(dupError, true);
    builder.MoveInto(master);
    ASSERT_EQ(master.Count(), count);
    EXPECT_EQ(master[0]->LocalHeaderOffset, 0u);
    for (int mode = ByName; mode < ByNone; ++mode)
        EXPECT_EQ(BuildSortedView(master, static_cast<TZipSortMode>(mode))->Count(), count);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Generous: a sanitizer build is many times slower than a release build. Inserting
    // these at the front of a vector one by one would move 10^9 pointers.
    EXPECT_LT(seconds, 20.0);
}

}  // namespace
